#!/usr/bin/env bash
# The suite under sanitizers, and every fuzz target briefly over its corpus.
#   tools/sanitizers.sh asan   unit, GTK and process tests built with AddressSanitizer + UndefinedBehaviorSanitizer
#   tools/sanitizers.sh tsan   the component framework, queues and greetd worker under ThreadSanitizer
#   tools/sanitizers.sh fuzz   each libFuzzer target for FUZZ_SECONDS (default 20, seed FUZZ_SEED) when clang is present
# Any sanitizer report ends the test that made it, so the step fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
step="${1:?asan, tsan or fuzz}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:print_summary=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:print_summary=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1"

configure() {
    local dir="$1"
    shift
    [[ -f "$dir/build.ninja" ]] || meson setup "$dir" -Dbenchmarks=false "$@" >/dev/null
}

case "$step" in
asan)
    configure build-asan -Db_sanitize=address,undefined -Db_lundef=false
    # meson test builds only what the chosen suites run: no end-to-end driver, no manual pages.
    # The fault matrix stays with the ordinary build: it judges the greeter's CPU use, which ASan
    # triples, and its hostile inputs reach only the parsers the fuzz step runs under ASan.
    tests=()
    while read -r name; do
        # The memory scan judges what the greeter leaves in its own allocator's free blocks; ASan's
        # quarantine keeps every freed block as it was, GTK's own text copies among them.
        [[ "$name" == *greetd-fault-matrix || "$name" == *secret-memory ]] || tests+=("${name#glimgate:* / }")
    done < <(meson test -C build-asan --list --suite unit --suite gtk 2>/dev/null | grep '^glimgate:')
    runtime_dir="$(mktemp -d)"
    XDG_RUNTIME_DIR="$runtime_dir" dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
        meson test -C build-asan --print-errorlogs --num-processes 2 --timeout-multiplier 3 "${tests[@]}"
    ;;
tsan)
    configure build-tsan -Db_sanitize=thread -Db_lundef=false
    meson compile -C build-tsan tests/component/component_test tests/greetd/greetd_worker_test
    meson test -C build-tsan --no-rebuild --print-errorlogs --num-processes 2 component greetd-worker
    ;;
fuzz)
    if ! command -v clang++-14 >/dev/null && ! command -v clang++ >/dev/null; then
        echo "fuzz: no clang, skipped"
        exit 0
    fi
    compiler="$(command -v clang++-14 || command -v clang++)"
    [[ -f build-fuzz/build.ninja ]] ||
        CXX="$compiler" meson setup build-fuzz -Dfuzz=true -Dbenchmarks=false -Db_sanitize=address -Db_lundef=false >/dev/null
    targets=()
    for source in fuzz/corpus/*/; do targets+=("$(basename "$source")"); done
    meson compile -C build-fuzz "${targets[@]/#/fuzz_}"
    seconds="${FUZZ_SECONDS:-20}"
    # A fixed seed makes a run repeatable: a slower machine tries a prefix of what a faster one tried.
    seed="${FUZZ_SEED:-1}"
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    run_target() {
        local name="$1"
        mkdir -p "$work/$name"
        # New inputs go to a scratch folder: the corpus in the tree stays small.
        if ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" \
            -seed="$seed" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/$name-" "$work/$name" "fuzz/corpus/$name" \
            >"$work/$name.log" 2>&1; then
            local runs
            runs="$(grep -o 'Done [0-9]* runs' "$work/$name.log" | grep -o '[0-9]*' || echo '?')"
            echo "fuzz $name: $runs executions in ${seconds} s, corpus $(ls "fuzz/corpus/$name" | wc -l) seeds, OK"
        else
            echo "fuzz $name: FAILED; failing input below, add it to fuzz/corpus/$name"
            tail -n 30 "$work/$name.log"
            for artifact in "$work/$name"-*; do [[ -f "$artifact" ]] && od -c "$artifact" | head -n 20; done
            return 1
        fi
    }
    export -f run_target
    export work seconds seed
    printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_target {}'
    ;;
*)
    echo "unknown step: $step" >&2
    exit 2
    ;;
esac
