/*
 * Runs the requests greetd understands over an already open connection and sorts each answer into
 * a result or an error. The session calls build a request and await a helper that writes one frame
 * and reads one back. A failure on the wire becomes an Ipc error, while greetd's own refusal is
 * passed on as Daemon. The connection is borrowed by reference, so it must outlive the awaited
 * call, and calls on it must not overlap.
 */
#include "greetd/client.hpp"

#include "greetd/frame.hpp"

namespace glimgate::greetd {

namespace {

// One request, one response; the response is handed back undigested.
asio::awaitable<std::variant<Response, GreetdClientError>> round_trip(GreetdConnection& connection,
                                                                      const Request& request) {
    auto write_failure = co_await write_request(connection.socket, request);
    // Without a complete request on the wire there is no answer to wait for, so the read is
    // skipped.
    if (write_failure) co_return client_error::Ipc{std::move(*write_failure)};
    auto response = co_await read_response(connection.socket);
    if (auto* failure = std::get_if<CodecError>(&response)) co_return client_error::Ipc{*failure};
    co_return std::get<Response>(std::move(response));
}

}  // namespace

asio::awaitable<ClientResult<Reply>> exchange(GreetdConnection& connection, Request request) {
    auto outcome = co_await round_trip(connection, request);
    if (auto* failure = std::get_if<GreetdClientError>(&outcome)) co_return std::move(*failure);
    auto& response = std::get<Response>(outcome);
    if (auto* success = std::get_if<reply::Success>(&response)) co_return *success;
    if (auto* message = std::get_if<reply::AuthMessage>(&response)) co_return std::move(*message);
    // Success and AuthMessage are ruled out above, which leaves the refusal. Daemon is an alias of
    // response::Error, so this get names the remaining alternative; a fourth kind of Response
    // would make it throw.
    co_return std::get<client_error::Daemon>(std::move(response));
}

asio::awaitable<ClientResult<Reply>> create_session(GreetdConnection& connection, std::string_view username) {
    // The coroutine body runs only once awaited, so the viewed characters must live until then;
    // from here on the request owns a copy.
    Request request = request::CreateSession{std::string(username)};
    co_return co_await exchange(connection, std::move(request));
}

asio::awaitable<ClientResult<Reply>> post_auth_message_response(GreetdConnection& connection,
                                                                std::optional<SecretText> response) {
    // An absent response is encoded as JSON null, which is distinct from an empty string.
    Request request = request::PostAuthMessageResponse{std::move(response)};
    co_return co_await exchange(connection, std::move(request));
}

asio::awaitable<ClientResult<Started>> start_session(GreetdConnection& connection, std::vector<std::string> cmd,
                                                     std::vector<std::string> env) {
    const Request request = request::StartSession{std::move(cmd), std::move(env)};
    auto outcome = co_await round_trip(connection, request);
    if (auto* failure = std::get_if<GreetdClientError>(&outcome)) co_return std::move(*failure);
    auto& response = std::get<Response>(outcome);
    if (std::holds_alternative<response::Success>(response)) co_return Started{};
    if (auto* error = std::get_if<client_error::Daemon>(&response)) co_return std::move(*error);
    // A question is no valid answer to a start, so it is turned into a Daemon error with a fixed
    // text and its content is dropped.
    co_return client_error::Daemon{ErrorType::Error, std::string(unexpected_auth_message_after_start)};
}

asio::awaitable<void> cancel_session(GreetdConnection& connection) {
    // Outcomes are of no use to anyone here: greetd either dropped the session or never had one.
    const Request request = request::CancelSession{};
    const auto write_failure = co_await write_request(connection.socket, request);
    // The answer is read although it is discarded; left in the socket, it would be taken for the
    // answer to the next request.
    const auto response = co_await read_response(connection.socket);
    (void)write_failure;
    (void)response;
}

}  // namespace glimgate::greetd
