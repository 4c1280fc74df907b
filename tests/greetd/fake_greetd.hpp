#pragma once
// A scripted stand-in for greetd: a real UNIX socket served from its own thread.
// Connections are served one after another; every request frame is recorded and
// answered as the script says.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace glimgate::testing {

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// What the fake does after reading one request.
struct Answer {
    std::string bytes;  // written as they are
    bool hang_up = false;
    std::chrono::milliseconds delay{0};  // before writing
};

std::string frame(std::string_view payload);
Answer respond(std::string_view json);
Answer silence();
Answer hang_up();
Answer raw(std::string bytes, bool then_hang_up);
Answer later(Answer answer, std::chrono::milliseconds delay);

inline constexpr std::string_view success_json = R"({"type":"success"})";
std::string auth_message_json(std::string_view kind, std::string_view text);
std::string error_json(std::string_view error_type, std::string_view description);

struct Received {
    std::size_t connection;  // counted from 0 in accept order
    std::string payload;
    std::chrono::steady_clock::time_point at;
};

class FakeGreetd {
public:
    using Script = std::function<Answer(std::size_t connection, const std::string& payload)>;

    // Listens at `socket_path`, or in a fresh temporary directory when it is empty.
    explicit FakeGreetd(Script script, std::string socket_path = {});
    FakeGreetd(const FakeGreetd&) = delete;
    FakeGreetd& operator=(const FakeGreetd&) = delete;
    ~FakeGreetd();

    const std::string& path() const { return path_; }
    std::vector<Received> received() const;
    std::vector<std::string> payloads() const;
    std::size_t accepted() const;
    // Connections the client has closed (or the fake hung up on).
    std::size_t closed() const;

    // Waits until `done` holds for the fake's state; false on time-out.
    bool wait_until(const std::function<bool(const FakeGreetd&)>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

private:
    void serve();
    void serve_connection(int fd, std::size_t index);
    bool read_exactly(int fd, char* data, std::size_t size);

    Script script_;
    TempDir directory_;
    std::string path_;
    int listen_fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::vector<Received> received_;
    std::size_t accepted_ = 0;
    std::size_t closed_ = 0;
    std::thread thread_;
};

// Sets or unsets GREETD_SOCK for the lifetime of the object, then restores it.
class ScopedGreetdSock {
public:
    explicit ScopedGreetdSock(const std::string* value);
    explicit ScopedGreetdSock(const std::string& value) : ScopedGreetdSock(&value) {}
    ScopedGreetdSock(const ScopedGreetdSock&) = delete;
    ScopedGreetdSock& operator=(const ScopedGreetdSock&) = delete;
    ~ScopedGreetdSock();
    void set(const std::string* value);

private:
    bool had_value_ = false;
    std::string old_value_;
};

}  // namespace glimgate::testing
