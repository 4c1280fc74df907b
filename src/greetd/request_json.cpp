#include "greetd/request_json.hpp"

#include "greetd/json_error.hpp"
#include <textutil/text.hpp>

#include <nlohmann/json.hpp>

#include <array>

namespace glimgate::greetd {

namespace {

// Keys must leave in the order they are added, so an insertion-ordered object is used.
using OrderedJson = nlohmann::ordered_json;

OrderedJson to_json(const request::CreateSession& request) {
    return {{"type", "create_session"}, {"username", request.username}};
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

// The JSON library builds ordinary strings it never wipes, so the one request that can carry a
// secret is written here, straight into wiped storage.
std::variant<SecretText, CodecError> encode(const request::PostAuthMessageResponse& request) {
    constexpr std::string_view head = R"({"type":"post_auth_message_response","response":)";
    SecretText payload;
    if (!request.response) {
        payload.append(head);
        payload.append("null}");
        return payload;
    }
    // Room for the worst case up front: each byte escaped as \u00XX, so nothing is copied on growth.
    payload.reserve(head.size() + request.response->size() * 6 + 3);
    payload.append(head);
    if (!append_json_string(payload, request.response->view()))
        return codec_error::Serialization{"the answer is not valid UTF-8"};
    payload.append("}");
    return payload;
}

template <class Variant>
std::variant<SecretText, CodecError> encode(const Variant& request) {
    try {
        const std::string dumped = to_json(request).dump();
        return SecretText(dumped);
    } catch (const nlohmann::json::exception& error) {
        // Raised for text that is not valid UTF-8.
        return codec_error::Serialization{json_error_text(error)};
    } catch (const std::exception& error) {
        return codec_error::Serialization{error.what()};
    }
}

}  // namespace

bool append_json_string(SecretText& out, std::string_view text) {
    if (!textutil::is_valid_utf8(text)) return false;
    constexpr std::array<char, 16> hex_digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out.append("\"");
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::array<char, 6> escape{'\\', 0, 0, 0, 0, 0};
        std::size_t length = 2;
        switch (byte) {
            case '"': escape[1] = '"'; break;
            case '\\': escape[1] = '\\'; break;
            case '\b': escape[1] = 'b'; break;
            case '\t': escape[1] = 't'; break;
            case '\n': escape[1] = 'n'; break;
            case '\f': escape[1] = 'f'; break;
            case '\r': escape[1] = 'r'; break;
            default:
                if (byte >= 0x20) continue;
                escape = {'\\', 'u', '0', '0', hex_digits[byte >> 4U], hex_digits[byte & 0xFU]};
                length = escape.size();
        }
        out.append(text.substr(plain_from, i - plain_from));
        out.append(std::string_view(escape.data(), length));
        plain_from = i + 1;
    }
    out.append(text.substr(plain_from));
    out.append("\"");
    return true;
}

std::variant<SecretText, CodecError> encode_request(const Request& request) {
    return std::visit([](const auto& variant) { return encode(variant); }, request);
}

}  // namespace glimgate::greetd
