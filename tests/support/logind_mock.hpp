/*
 * Runs a private bus and a mock logind as child processes and gives tests a fixture for driving a
 * LogindClient against them. Suite set-up goes in order: module check, temporary directory, bus,
 * optional monitor, mock; tear-down stops the mock before the bus it talks to. Tests shape the
 * mock's methods with answer and behave, make a client call with ask or request, and read what
 * arrived with calls_of. The processes and the connection are shared by the whole suite, while
 * SetUp restores the default answers before each test.
 */
#pragma once
// python-dbusmock's logind template served on a private system bus: a real dbus-daemon started
// with its own configuration, and DBUS_SYSTEM_BUS_ADDRESS pointing at it for the whole process.
//
// GLIMGATE_TEST_PYTHON names the interpreter that has the dbusmock module (default
// /usr/bin/python3). GLIMGATE_TEST_DBUS_MONITOR, when set, names a file that receives
// dbus-monitor's record of everything on the private bus.

#include "power/logind.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <giomm/dbusconnection.h>
#include <giomm/dbuswatchname.h>
#include <giomm/init.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <run_until.hpp>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimgate::testing {

using namespace glimgate::power;
namespace fs = std::filesystem;

inline constexpr const char* logind_name = "org.freedesktop.login1";
inline constexpr const char* logind_path = "/org/freedesktop/login1";
inline constexpr const char* manager_interface = "org.freedesktop.login1.Manager";
inline constexpr const char* mock_interface = "org.freedesktop.DBus.Mock";

// Owns one child process. pid_ is -1 when there is none, and a move hands the process over, so it
// is stopped and reaped once.
class Child {
public:
    Child() = default;
    // stdout and stderr go to `log`; with `print_fd`, that descriptor becomes the child's fd 3.
    // The child dies with this process, even when a failing test never reaches its clean-up.
    Child(const std::vector<std::string>& argv, const fs::path& log, int print_fd = -1) {
        // The lookup and the argument array are finished before the fork, leaving the child only a
        // few system calls before execv. A program that is not found leaves pid_ at -1.
        const std::string program = Glib::find_program_in_path(argv.front());
        if (program.empty()) return;
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would ever come; a changed
        // parent pid shows that case.
        if (::getppid() != parent) ::_exit(127);
        // dup2 copies do not inherit O_CLOEXEC, so descriptors 1 and 2 survive execv while the
        // original closes. O_APPEND keeps the earlier output when the mock is restarted with the
        // same log.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(127);
        if (print_fd >= 0 && ::dup2(print_fd, 3) < 0) ::_exit(127);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    Child& operator=(Child&& other) noexcept {
        // The process held so far is stopped first, since overwriting pid_ would leave it running
        // with no owner.
        stop();
        pid_ = std::exchange(other.pid_, -1);
        return *this;
    }
    ~Child() { stop(); }

    pid_t pid() const { return pid_; }
    void signal(int number) const {
        // To kill, pid 0 means the whole process group and -1 every process it may signal, so
        // neither must get through.
        if (pid_ > 0) ::kill(pid_, number);
    }
    // SIGCONT goes first because a process paused by SIGSTOP would not act on SIGTERM, and waitpid
    // would block. The wait has no time limit, so the child must end on SIGTERM. Resetting pid_
    // makes a second call do nothing.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        ::waitpid(std::exchange(pid_, -1), nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

inline std::string python() {
    const char* chosen = std::getenv("GLIMGATE_TEST_PYTHON");
    // A variable that is set but empty counts as unset.
    return chosen && *chosen ? chosen : "/usr/bin/python3";
}

class LogindMock : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Gio::init();
        const auto check = python() + " -c 'import dbusmock' 2>/dev/null";
        if (std::system(check.c_str()) != 0) {
            skip_reason_ = new std::string(python() + " has no dbusmock module (Debian: python3-dbusmock)");
            return;
        }
        // mkdtemp replaces the X's in place, so it needs a writable string, and `pattern` holds
        // the real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "glimgate-logind-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = new fs::path(pattern);
        start_bus();
        if (const char* monitor_log = std::getenv("GLIMGATE_TEST_DBUS_MONITOR"); monitor_log && *monitor_log)
            monitor_ = new Child({"dbus-monitor", "--address", *address_}, monitor_log);
        start_mock();
    }

    // Copes with a set-up that stopped early, as everything not started is still null.
    // owner_present_ is cleared so that a later suite waits for its own mock.
    static void TearDownTestSuite() {
        delete std::exchange(mock_, nullptr);
        delete std::exchange(monitor_, nullptr);
        test_bus_.reset();
        owner_present_ = false;
        delete std::exchange(bus_, nullptr);
        if (dir_) fs::remove_all(*dir_);
        delete std::exchange(dir_, nullptr);
        delete std::exchange(address_, nullptr);
    }

    void SetUp() override {
        if (skip_reason_) GTEST_SKIP() << *skip_reason_;
        ASSERT_NE(mock_, nullptr);
        // A test that called stop_mock leaves no owner of the name, so the next test starts a
        // fresh mock here.
        if (!owner_present_) start_mock();
        mock("ClearCalls");
        for (const char* method : {"CanSuspend", "CanReboot", "CanPowerOff"}) answer(method, "yes");
        for (const char* method : {"Suspend", "Reboot", "PowerOff"}) behave(method, "");
    }

    static void start_bus() {
        const auto config = *dir_ / "system.conf";
        // The open policy lets the mock own logind's name without being root, and the eavesdrop
        // rules let dbus-monitor see messages meant for others.
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n  <type>system</type>\n"
                              << "  <listen>unix:path=" << (*dir_ / "system_bus_socket").string() << "</listen>\n"
                              << "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "  </policy>\n</busconfig>\n";
        // The write end becomes the daemon's descriptor 3, matching --print-address=3. The parent
        // closes its own copy before reading, or a daemon that died early would never produce end
        // of file and the read would hang.
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        bus_ = new Child(
            {"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config.string(), "--print-address=3"},
            *dir_ / "dbus-daemon.log", pipe_fds[1]);
        ::close(pipe_fds[1]);
        ASSERT_GT(bus_->pid(), 0);
        // The daemon prints its address once it listens.
        std::string address;
        char c;
        while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') address += c;
        ::close(pipe_fds[0]);
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start; see " << (*dir_ / "dbus-daemon.log");
        address_ = new std::string(address);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        // The fixture gets a connection of its own, apart from any a client opens.
        // MESSAGE_BUS_CONNECTION sends the Hello that a bus demands before other messages.
        test_bus_ = Gio::DBus::Connection::create_for_address_sync(
            address,
            Gio::DBus::ConnectionFlags::AUTHENTICATION_CLIENT | Gio::DBus::ConnectionFlags::MESSAGE_BUS_CONNECTION);
        // These callbacks are delivered by the main loop, so owner_present_ changes only while one
        // runs; start_mock and stop_mock therefore wait through run_until.
        Gio::DBus::watch_name(
            test_bus_, logind_name, [](const auto&, const auto&, const auto&) { owner_present_ = true; },
            [](const auto&, const auto&) { owner_present_ = false; });
    }

    // Expects owner_present_ to be false on entry; otherwise the wait would end at once, before
    // the new process has the name.
    static void start_mock() {
        delete mock_;
        mock_ = new Child({python(), "-m", "dbusmock", "--template", "logind"}, *dir_ / "dbusmock.log");
        ASSERT_TRUE(run_until([] { return owner_present_; })) << "the logind mock never took its name";
    }

    static void stop_mock() {
        delete std::exchange(mock_, nullptr);
        ASSERT_TRUE(run_until([] { return !owner_present_; }));
        // An empty Child rather than null: SetUp takes null for a failed suite set-up, but
        // restarts the mock when only the name is gone.
        mock_ = new Child;
    }

    // Blocks until the mock replies; a D-Bus error comes out as a thrown Glib::Error.
    static Glib::VariantContainerBase mock(const char* method, const Glib::VariantContainerBase& parameters = {}) {
        return test_bus_->call_sync(logind_path, mock_interface, method, parameters, logind_name);
    }

    // Makes the method take nothing and return a string: answer("CanReboot", "yes") installs the
    // Python body ret = 'yes'. The value is pasted between single quotes, so it must not contain
    // one.
    static void answer(const std::string& method, const std::string& value) {
        set_method(method, "", "s", "ret = '" + value + "'");
    }
    // Replaces an action's body; empty: accept it silently, as logind does.
    static void behave(const std::string& method, const std::string& code) { set_method(method, "b", "", code); }

    // `in` and `out` are D-Bus signatures: behave passes "b" and "", one boolean in and nothing
    // back. The tuple follows AddMethod's argument order.
    static void set_method(const std::string& method, const std::string& in, const std::string& out,
                           const std::string& code) {
        using S = Glib::Variant<Glib::ustring>;
        mock("AddMethod", Glib::VariantContainerBase::create_tuple({S::create(manager_interface), S::create(method),
                                                                    S::create(in), S::create(out), S::create(code)}));
    }

    // The arguments of each logged call of the method, as GVariant text: "[<false>]".
    static std::vector<std::string> calls_of(const char* method) {
        auto reply = mock("GetMethodCalls",
                          Glib::VariantContainerBase::create_tuple(Glib::Variant<Glib::ustring>::create(method)));
        // The reply wraps a single array whose entries pair a call's time with its arguments,
        // hence child 0 here and child 1 below.
        auto list = Glib::VariantBase::cast_dynamic<Glib::VariantContainerBase>(reply.get_child(0));
        std::vector<std::string> calls;
        for (gsize i = 0; i < list.get_n_children(); ++i)
            calls.push_back(
                Glib::VariantBase::cast_dynamic<Glib::VariantContainerBase>(list.get_child(i)).get_child(1).print());
        return calls;
    }

    // Waits for a callback to fill `slot`. If none does, the test is marked as failed and the
    // caller still gets a value, a PowerFailure, so Result must be constructible from one.
    template <class Result>
    static Result wait_for(std::optional<Result>& slot) {
        EXPECT_TRUE(run_until([&] { return slot.has_value(); })) << "no result";
        return slot ? std::move(*slot) : Result{PowerFailure{PowerErrorKind::Failed, "no result"}};
    }

    static CapabilityResult ask(LogindClient& client, PowerAction action) {
        std::optional<CapabilityResult> result;
        client.ask_capability(action, [&](CapabilityResult r) { result = std::move(r); });
        return wait_for(result);
    }

    static ActionResult request(LogindClient& client, PowerAction action) {
        std::optional<ActionResult> result;
        client.request(action, [&](ActionResult r) { result = std::move(r); });
        return wait_for(result);
    }

    // For results expected to fail: a success is recorded as a test failure and gives an empty
    // reason, without ending the test.
    static std::string failure_of(const auto& result) {
        if (const auto* failure = std::get_if<PowerFailure>(&result)) return failure->reason;
        ADD_FAILURE() << "succeeded";
        return {};
    }

    // GoogleTest makes a new fixture object for each test, so whatever outlives one test has to be
    // static. Null means not started.
    static inline std::string* skip_reason_ = nullptr;
    static inline fs::path* dir_ = nullptr;
    static inline std::string* address_ = nullptr;
    static inline Child* bus_ = nullptr;
    static inline Child* monitor_ = nullptr;
    static inline Child* mock_ = nullptr;
    static inline Glib::RefPtr<Gio::DBus::Connection> test_bus_;
    static inline bool owner_present_ = false;
};

}  // namespace glimgate::testing
