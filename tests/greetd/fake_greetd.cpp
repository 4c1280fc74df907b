/*
 * Implements the scripted greetd server and the helpers that build its answers, its temporary
 * directory and its environment variable. One thread accepts a connection, reads framed requests,
 * records each, asks the script for an answer and writes it, until the client leaves or the answer
 * says to hang up. Test threads see progress only through copies and counters guarded by `mutex_`.
 * A byte written to the stop pipe ends the thread, wherever it is waiting in poll.
 */
#include "fake_greetd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace glimgate::testing {

namespace {

// Repeats after partial sends. MSG_NOSIGNAL turns a vanished client into an error return instead
// of a SIGPIPE, and the rest of the answer is then dropped.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "glimgate-test-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the final name is known only after the
    // call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Puts the 32-bit length in native byte order before the payload: 18 bytes of JSON become a frame
// of 22.
std::string frame(std::string_view payload) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    bytes.append(payload);
    return bytes;
}

Answer respond(std::string_view json) { return {frame(json), false}; }
// Sends nothing and keeps the connection open, so a client waiting for a reply goes on waiting.
Answer silence() { return {}; }
Answer hang_up() { return {{}, true}; }
// Adds no length prefix, so the caller can send cut or malformed frames.
Answer raw(std::string bytes, bool then_hang_up) { return {std::move(bytes), then_hang_up}; }

Answer later(Answer answer, std::chrono::milliseconds delay) {
    answer.delay = delay;
    return answer;
}

// Pastes `text` in unescaped, so a quote or backslash in it must already be escaped by the caller.
std::string auth_message_json(std::string_view kind, std::string_view text) {
    return std::string(R"({"type":"auth_message","auth_message_type":")") + std::string(kind) + R"(","auth_message":")"
           + std::string(text) + R"("})";
}

std::string error_json(std::string_view error_type, std::string_view description) {
    return std::string(R"({"type":"error","error_type":")") + std::string(error_type) + R"(","description":")"
           + std::string(description) + R"("})";
}

// directory_ is declared before path_, so it exists when the default path is built from it. The
// thread starts last, once the socket is listening and the pipe exists, so a client can connect as
// soon as the constructor returns.
FakeGreetd::FakeGreetd(Script script, std::string socket_path)
    : script_(std::move(script)), path_(socket_path.empty() ? directory_.path() + "/greetd.sock" : socket_path) {
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating NUL that the zeroed struct supplies.
    if (path_.size() >= sizeof address.sun_path) throw std::runtime_error("fake greetd path too long");
    std::memcpy(address.sun_path, path_.data(), path_.size());
    if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listen_fd_, 8) != 0 || ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("fake greetd cannot listen: ") + std::strerror(errno));
    }
    thread_ = std::thread([this] { serve(); });
}

FakeGreetd::~FakeGreetd() {
    (void)!::write(stop_pipe_[1], "x", 1);
    // Must come before the descriptors are closed, since the thread still uses them. An answer's
    // delay is not cut short, so this waits for it.
    thread_.join();
    ::close(listen_fd_);
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
    ::unlink(path_.c_str());
}

std::vector<Received> FakeGreetd::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// Takes no lock itself, because received() locks and the mutex is not recursive.
std::vector<std::string> FakeGreetd::payloads() const {
    std::vector<std::string> payloads;
    for (auto& item : received()) payloads.push_back(item.payload);
    return payloads;
}

std::size_t FakeGreetd::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::size_t FakeGreetd::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

// Calls `done` without holding the lock, since the accessors it uses take it. The condition is
// tested before the deadline, so it is checked at least once.
bool FakeGreetd::wait_until(const std::function<bool(const FakeGreetd&)>& done, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done(*this)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void FakeGreetd::serve() {
    for (;;) {
        // revents starts at 0, so after an interrupted poll both checks below fall through and the
        // loop polls again.
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::size_t index = 0;
        {
            // The lock ends with this block; serve_connection takes the same mutex and would
            // deadlock otherwise.
            std::lock_guard lock(mutex_);
            index = accepted_++;
        }
        serve_connection(fd, index);
        ::close(fd);
        // Counted after the close, so whoever sees the new value knows the descriptor is gone.
        std::lock_guard lock(mutex_);
        ++closed_;
    }
}

void FakeGreetd::serve_connection(int fd, std::size_t index) {
    for (;;) {
        std::uint32_t length = 0;
        if (!read_exactly(fd, reinterpret_cast<char*>(&length), sizeof length)) return;
        std::string payload(length, '\0');
        if (!read_exactly(fd, payload.data(), payload.size())) return;
        {
            // Recorded before the answer goes out, so a client holding a reply can rely on its
            // request being listed.
            std::lock_guard lock(mutex_);
            received_.push_back({index, payload, std::chrono::steady_clock::now()});
        }
        const Answer answer = script_(index, payload);
        std::this_thread::sleep_for(answer.delay);
        write_all(fd, answer.bytes);
        if (answer.hang_up) return;
    }
}

// False at end of stream or when the fake is being stopped.
bool FakeGreetd::read_exactly(int fd, char* data, std::size_t size) {
    while (size > 0) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        // The stop byte is never read from the pipe, so it stays visible to serve() as well and
        // ends that loop too.
        if (fds[1].revents != 0) return false;
        // Tests for any event, not just POLLIN, so that a bare hang-up reaches the read, which
        // returns 0 there.
        if (fds[0].revents == 0) continue;
        const ssize_t got = ::read(fd, data, size);
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

ScopedGreetdSock::ScopedGreetdSock(const std::string* value) {
    if (const char* old = std::getenv("GREETD_SOCK")) {
        had_value_ = true;
        // Copied, because the pointer from getenv may not survive the next change of the variable.
        old_value_ = old;
    }
    set(value);
}

// The flag keeps a variable that was set but empty apart from one that was not set.
ScopedGreetdSock::~ScopedGreetdSock() { set(had_value_ ? &old_value_ : nullptr); }

void ScopedGreetdSock::set(const std::string* value) {
    if (value) {
        ::setenv("GREETD_SOCK", value->c_str(), 1);
    } else {
        ::unsetenv("GREETD_SOCK");
    }
}

}  // namespace glimgate::testing
