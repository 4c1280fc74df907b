/*
 * Runs the greetd client calls against a FakeGreetd listening on a real UNIX socket and checks the
 * values and error texts that come back. A test points GREETD_SOCK at a path through `sock` and
 * then connects, so the variable has to be set before connect() runs. The fake answers from its
 * own thread while the client calls go through run_sync on the fixture's io_context. Where a test
 * depends on what the fake has done by then, it waits on the fake's counters, because a client
 * call can finish before that thread catches up.
 */
#include "greetd/client.hpp"

#include "fake_greetd.hpp"
#include "run_sync.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace glimgate::greetd;
using namespace glimgate::testing;

namespace {

class Client : public ::testing::Test {
protected:
    // Turns both outcomes into text, so one string comparison covers success and failure and a
    // mismatch prints the client's own message.
    std::string connect_failure() {
        auto result = run_sync(context, connect());
        if (auto* error = std::get_if<GreetdClientError>(&result)) return display(*error);
        return "connected";
    }

    // Throws on failure, so a broken set-up ends the test with the client's error text rather than
    // a bad variant access.
    GreetdConnection connect_to(const FakeGreetd& greetd) {
        sock.set(&greetd.path());
        auto result = run_sync(context, connect());
        if (auto* error = std::get_if<GreetdClientError>(&result)) throw std::runtime_error(display(*error));
        return std::get<GreetdConnection>(std::move(result));
    }

    template <class T>
    std::string failure_text(const ClientResult<T>& result) {
        if (auto* error = std::get_if<GreetdClientError>(&result)) return display(*error);
        return "no failure";
    }

    asio::io_context context;
    // Starts unset, so a GREETD_SOCK inherited from the surrounding session cannot reach a test.
    ScopedGreetdSock sock{nullptr};
};

TEST_F(Client, ConnectFailuresNameTheirCause) {
    TempDir directory;
    const std::string missing = directory.path() + "/missing.sock";
    const std::string not_a_socket = directory.path() + "/plain";
    // The temporary stream closes the file at the end of this statement. The path then exists but
    // has no listener, which connect reports as ECONNREFUSED rather than ENOENT.
    std::ofstream(not_a_socket) << "x";
    const std::string empty;

    EXPECT_EQ(connect_failure(), "$GREETD_SOCK is not set: glimgate must be launched by greetd");
    // Set but empty differs from unset: it gets past the "is not set" check and fails in the
    // connect itself.
    sock.set(&empty);
    EXPECT_EQ(connect_failure(), "failed to connect to greetd socket: Invalid argument (os error 22)");
    sock.set(&missing);
    EXPECT_EQ(connect_failure(), "failed to connect to greetd socket: No such file or directory (os error 2)");
    sock.set(&not_a_socket);
    EXPECT_EQ(connect_failure(), "failed to connect to greetd socket: Connection refused (os error 111)");
}

TEST_F(Client, SocketPathMustLeaveRoomForItsTerminator) {
    TempDir directory;
    // `size` must be at least the length of the directory path plus the slash, since the
    // subtraction is unsigned. For a 25-character directory, padded_to(107) appends 107 - 26 = 81
    // letters.
    const auto padded_to = [&](std::size_t size) {
        std::string path = directory.path() + "/";
        path.append(size - path.size(), 'g');
        return path;
    };
    // sun_path holds 108 bytes on Linux, so 107 characters plus the terminating NUL just fit and
    // 108 do not.
    const FakeGreetd longest_allowed([](auto, auto&) { return silence(); }, padded_to(107));
    sock.set(&longest_allowed.path());
    EXPECT_EQ(connect_failure(), "connected");
    // The kernel completes a connect from the listen backlog, so the client may be connected
    // before the fake's thread has accepted it.
    EXPECT_TRUE(longest_allowed.wait_until([](auto& fake) { return fake.accepted() == 1; }));

    const std::string too_long = padded_to(108);
    sock.set(&too_long);
    EXPECT_EQ(connect_failure(), "failed to connect to greetd socket: path must be shorter than SUN_LEN");
}

TEST_F(Client, ReadsTheVariableAtEveryConnect) {
    const FakeGreetd first([](auto, auto&) { return silence(); });
    const FakeGreetd second([](auto, auto&) { return silence(); });
    sock.set(&first.path());
    EXPECT_EQ(connect_failure(), "connected");
    // Were the path remembered from the first connect, the second fake would never count a
    // connection.
    sock.set(&second.path());
    EXPECT_EQ(connect_failure(), "connected");
    EXPECT_TRUE(first.wait_until([](auto& fake) { return fake.accepted() == 1; }));
    EXPECT_TRUE(second.wait_until([](auto& fake) { return fake.accepted() == 1; }));
}

TEST_F(Client, ExchangesMapGreetdsAnswers) {
    FakeGreetd greetd([](auto, const std::string& payload) {
        if (payload.find("\"create_session\"") != std::string::npos) {
            return respond(auth_message_json("secret", "Password: "));
        }
        // The quotes make this match the whole JSON string, so the later null answer falls through
        // to success.
        if (payload.find("\"wrong\"") != std::string::npos) return respond(error_json("auth_error", "x"));
        return respond(success_json);
    });
    auto connection = connect_to(greetd);

    auto prompt = run_sync(context, create_session(connection, "alice"));
    const Reply secret_prompt{reply::AuthMessage{AuthMessageType::Secret, "Password: "}};
    EXPECT_EQ(std::get<Reply>(prompt), secret_prompt);
    auto rejected = run_sync(context, post_auth_message_response(connection, SecretText("wrong")));
    const GreetdClientError daemon_error{client_error::Daemon{ErrorType::AuthError, "x"}};
    EXPECT_EQ(std::get<GreetdClientError>(rejected), daemon_error);
    EXPECT_EQ(failure_text(rejected), "x");
    auto accepted = run_sync(context, post_auth_message_response(connection, std::nullopt));
    EXPECT_EQ(std::get<Reply>(accepted), Reply{reply::Success{}});
    auto started = run_sync(context, start_session(connection, {"sway"}, {"A=b"}));
    EXPECT_TRUE(std::holds_alternative<Started>(started));

    // The fake records a request before answering it, so once the last reply is in, all four
    // payloads are there and no wait is needed.
    EXPECT_EQ(greetd.payloads(),
              (std::vector<std::string>{R"({"type":"create_session","username":"alice"})",
                                        R"({"type":"post_auth_message_response","response":"wrong"})",
                                        R"({"type":"post_auth_message_response","response":null})",
                                        R"({"type":"start_session","cmd":["sway"],"env":["A=b"]})"}));
}

TEST_F(Client, StartSessionAcceptsOnlySuccess) {
    FakeGreetd greetd([](std::size_t, const std::string& payload) {
        if (payload.find("prompt-me") != std::string::npos) return respond(auth_message_json("info", "secret text"));
        return respond(error_json("error", "no such session"));
    });
    auto connection = connect_to(greetd);
    auto prompted = run_sync(context, start_session(connection, {"prompt-me"}, {}));
    // The exact match also shows that the text of the unexpected message is left out of the error.
    EXPECT_EQ(failure_text(prompted), "greetd sent an unexpected auth message after StartSession");
    auto refused = run_sync(context, start_session(connection, {"other"}, {}));
    EXPECT_EQ(failure_text(refused), "no such session");
}

// One way for the fake to break off, with the exact error text the client must give for it.
struct CutCase {
    const char* name;
    Answer answer;
    std::string text;
};

class ClientCut : public Client, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ClientCut, GreetdClosingInsteadOfAnsweringIsAnIpcFailure) {
    FakeGreetd greetd([](auto, auto&) { return GetParam().answer; });
    auto connection = connect_to(greetd);
    auto result = run_sync(context, create_session(connection, "alice"));
    ASSERT_TRUE(std::holds_alternative<client_error::Ipc>(std::get<GreetdClientError>(result)));
    EXPECT_EQ(failure_text(result), GetParam().text);
}

// A success frame is 4 length bytes plus 18 of payload, so the first 10 bytes carry the full
// length but only 6 bytes of JSON. The undecodable case is a complete frame, so it fails in
// decoding and not in reading.
INSTANTIATE_TEST_SUITE_P(Failures, ClientCut,
                         ::testing::Values(CutCase{"closed", hang_up(), "greetd IPC error: EOF"},
                                           CutCase{"cut_in_payload", raw(frame(success_json).substr(0, 10), true),
                                                   "greetd IPC error: i/o error: early eof"},
                                           CutCase{"undecodable", raw(frame("{}"), true),
                                                   "greetd IPC error: serialization error: missing field `type`"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Client, CancelOnAClosedConnectionReturnsNormally) {
    FakeGreetd greetd([](auto, auto&) { return hang_up(); });
    auto connection = connect_to(greetd);
    run_sync(context, create_session(connection, "alice"));
    // The fake counts a connection as closed only after closing its descriptor, so from here on a
    // write fails for certain instead of racing with the close.
    ASSERT_TRUE(greetd.wait_until([](auto& fake) { return fake.closed() == 1; }));
    run_sync(context, cancel_session(connection));
    auto after = run_sync(context, create_session(connection, "alice"));
    // The request fails while being written, hence the broken pipe and not the EOF of an answer
    // that never came.
    EXPECT_EQ(failure_text(after), "greetd IPC error: i/o error: Broken pipe (os error 32)");
}

}  // namespace
