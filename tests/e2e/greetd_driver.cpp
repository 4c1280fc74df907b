// The greeter greetd starts during the end-to-end test: it runs the login
// conversation worker through a wrong password, the right one and a session start,
// and writes what the worker reported, one line per step, to a result file.
//
// Its only argument is a file of NAME=value lines: user, wrong, right, session
// (the session command), result, log and done (a file whose presence means the
// conversation already happened, so a greeter restarted after the session just waits).

#include "logging/logging.hpp"
#include "worker_harness.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace glimgate;
using namespace std::chrono_literals;

namespace {

std::map<std::string, std::string> read_settings(const char* path) {
    std::map<std::string, std::string> settings;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return settings;
}

void send_output_to(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

class Conversation {
public:
    explicit Conversation(testing::WorkerRun& worker) : worker_(worker) {}

    // Sends the request and returns the next report that is not a notice; notices are
    // acknowledged without an answer, as the login screen does.
    std::string ask(greetd::Request request) {
        worker_.send(std::move(request));
        for (;;) {
            const auto told = worker_.wait_for(++expected_, 40s);
            if (told.size() < expected_) return "nothing within 40s";
            const auto& latest = told.back();
            if (!latest.starts_with("Prompt Info: ") && !latest.starts_with("Prompt Error: ")) return latest;
            transcript.push_back("notice " + latest);
            worker_.send(greetd::request::PostAuthMessageResponse{std::nullopt});
        }
    }

    bool step(const std::string& name, greetd::Request request, std::string_view expected_prefix) {
        const auto told = ask(std::move(request));
        transcript.push_back(name + ": " + told);
        return told.starts_with(expected_prefix);
    }

    std::vector<std::string> transcript;

private:
    testing::WorkerRun& worker_;
    std::size_t expected_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto settings = read_settings(argv[1]);
    if (std::filesystem::exists(settings["done"])) {
        std::this_thread::sleep_for(60s);
        return 0;
    }
    send_output_to(settings["log"]);
    ::setenv("GLIMGATE_LOG", "trace", 1);
    ::setenv("NO_COLOR", "1", 1);
    logging::install_logging();

    testing::WorkerRun worker(greetd::WorkerOptions{});
    Conversation conversation(worker);
    const bool completed = [&] {
        using namespace greetd::request;
        if (!conversation.step("create", CreateSession{settings["user"]}, "Prompt Secret: ")) return false;
        if (!conversation.step("wrong", PostAuthMessageResponse{greetd::SecretText(settings["wrong"])}, "Error: "))
            return false;
        // What the login screen does after showing a failure.
        worker.send(CancelSession{});
        if (!conversation.step("create again", CreateSession{settings["user"]}, "Prompt Secret: ")) return false;
        if (!conversation.step("right", PostAuthMessageResponse{greetd::SecretText(settings["right"])}, "Success"))
            return false;
        return conversation.step("start", StartSession{{settings["session"]}, {"GLIMGATE_E2E=1"}}, "SessionStarted");
    }();

    std::ofstream result(settings["result"] + ".part");
    for (const auto& line : conversation.transcript) result << line << '\n';
    result.close();
    std::filesystem::rename(settings["result"] + ".part", settings["result"]);
    return completed ? 0 : 1;
}
