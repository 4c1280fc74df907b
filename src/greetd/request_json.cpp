#include "greetd/request_json.hpp"

#include "greetd/json_error.hpp"

#include <nlohmann/json.hpp>

namespace glimgate::greetd {

namespace {

// Keys must leave in the order they are added, so an insertion-ordered object is used.
using OrderedJson = nlohmann::ordered_json;

OrderedJson to_json(const request::CreateSession& request) {
    return {{"type", "create_session"}, {"username", request.username}};
}

OrderedJson to_json(const request::PostAuthMessageResponse& request) {
    OrderedJson json{{"type", "post_auth_message_response"}};
    json["response"] = request.response ? OrderedJson(*request.response) : OrderedJson(nullptr);
    return json;
}

OrderedJson to_json(const request::StartSession& request) {
    OrderedJson json{{"type", "start_session"}};
    json["cmd"] = OrderedJson::array();
    for (const auto& argument : request.cmd) json["cmd"].push_back(argument);
    json["env"] = OrderedJson::array();
    for (const auto& entry : request.env) json["env"].push_back(entry);
    return json;
}

OrderedJson to_json(const request::CancelSession&) { return {{"type", "cancel_session"}}; }

}  // namespace

std::variant<std::string, CodecError> encode_request(const Request& request) {
    try {
        const OrderedJson json = std::visit([](const auto& variant) { return to_json(variant); }, request);
        return json.dump();
    } catch (const nlohmann::json::exception& error) {
        // Raised for text that is not valid UTF-8.
        return codec_error::Serialization{json_error_text(error)};
    } catch (const std::exception& error) {
        return codec_error::Serialization{error.what()};
    }
}

}  // namespace glimgate::greetd
