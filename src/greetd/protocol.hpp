/*
 * Models the messages exchanged with greetd as two variants, one for requests and one for
 * responses. The codec visits a request to encode it and builds a response from decoded fields, so
 * these types hold plain values and no JSON. Each compares by value.
 */
#pragma once
// greetd's request and response values, as they travel over its socket.

#include "greetd/secret_text.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glimgate::greetd {

// The decoder accepts exactly "error" and "auth_error" for these two and rejects other names.
enum class ErrorType { Error, AuthError };
enum class AuthMessageType { Visible, Secret, Info, Error };

namespace request {
struct CreateSession {
    std::string username;
    bool operator==(const CreateSession&) const = default;
};
struct PostAuthMessageResponse {
    // Empty when there is nothing to answer with; encoded as null.
    std::optional<SecretText> response;
    bool operator==(const PostAuthMessageResponse&) const = default;
};
struct StartSession {
    std::vector<std::string> cmd;
    std::vector<std::string> env;
    bool operator==(const StartSession&) const = default;
};
struct CancelSession {
    bool operator==(const CancelSession&) const = default;
};
}  // namespace request

using Request = std::variant<request::CreateSession, request::PostAuthMessageResponse, request::StartSession,
                             request::CancelSession>;

// greetd's name for the kind of request, which says nothing of what it carries.
inline std::string_view request_type(const Request& request) {
    // Must stay in the order of the Request alternatives, because the variant's index picks the
    // name: StartSession has index 2 and yields "start_session".
    constexpr std::array<std::string_view, 4> names{"create_session", "post_auth_message_response", "start_session",
                                                    "cancel_session"};
    return names.at(request.index());
}

namespace response {
struct Success {
    bool operator==(const Success&) const = default;
};
// Also serves as client_error::Daemon, so a change here reaches the client's error type.
struct Error {
    ErrorType error_type;
    std::string description;
    bool operator==(const Error&) const = default;
};
struct AuthMessage {
    AuthMessageType auth_message_type;
    std::string auth_message;
    bool operator==(const AuthMessage&) const = default;
};
}  // namespace response

using Response = std::variant<response::Success, response::Error, response::AuthMessage>;

}  // namespace glimgate::greetd
