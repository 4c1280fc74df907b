/*
 * Turns each kind of client error into one line of text by visiting the variant.
 */
#include "greetd/client_error.hpp"

namespace glimgate::greetd {

namespace {

struct DisplayText {
    std::string operator()(const client_error::SocketNotSet&) const {
        return "$GREETD_SOCK is not set: glimgate must be launched by greetd";
    }
    std::string operator()(const client_error::Connect& error) const {
        return "failed to connect to greetd socket: " + error.error;
    }
    // The nested codec error adds its own prefix, so a closed stream reads "greetd IPC error:
    // EOF".
    std::string operator()(const client_error::Ipc& error) const { return "greetd IPC error: " + display(error.error); }
    std::string operator()(const client_error::Daemon& error) const { return error.description; }
};

}  // namespace

// Visiting needs an overload for each alternative, so a new error kind fails to compile until it
// has a text.
std::string display(const GreetdClientError& error) { return std::visit(DisplayText{}, error); }

}  // namespace glimgate::greetd
