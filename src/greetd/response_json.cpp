#include "greetd/response_json.hpp"

#include "greetd/json_error.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace glimgate::greetd {

namespace {

using Json = nlohmann::json;

// The only keys a response is read for; every other key is skipped whatever it holds.
enum class Key { Type, ErrorType, Description, AuthMessageType, AuthMessage, Count };
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> key_names{
    "type", "error_type", "description", "auth_message_type", "auth_message"};

struct Field {
    int occurrences = 0;
    std::optional<std::string> text;  // empty when the last value was not a string
};

// Lines count from 1; the column counts the bytes read on the line, as the reader's own messages do.
std::string position_text(std::string_view payload, std::size_t position) {
    const auto read = payload.substr(0, std::min(position, payload.size()));
    const auto line = 1 + std::count(read.begin(), read.end(), '\n');
    const auto last_newline = read.rfind('\n');
    const auto column = last_newline == std::string_view::npos ? read.size() : read.size() - last_newline - 1;
    return fmt::format(" at line {} column {}", line, column);
}

// Collects the top-level fields of interest. A plain DOM parse would silently keep
// only one of two equal keys, so the events are inspected instead.
class ResponseFields final : public nlohmann::json_sax<Json> {
public:
    explicit ResponseFields(std::string_view payload) : payload_(payload) {}

    std::array<Field, static_cast<std::size_t>(Key::Count)> fields;
    std::optional<std::string> failure;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }

    bool string(string_t& value) override {
        if (depth_ == 0) return not_an_object("a string");
        if (depth_ == 1 && pending_) record(std::move(value));
        pending_.reset();
        return true;
    }

    bool start_object(std::size_t) override {
        if (depth_ == 1 && pending_) record(std::nullopt);
        pending_.reset();
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }

    bool start_array(std::size_t) override {
        if (depth_ == 0) return not_an_object("an array");
        if (depth_ == 1 && pending_) record(std::nullopt);
        pending_.reset();
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }

    bool key(string_t& name) override {
        pending_.reset();
        if (depth_ != 1) return true;
        for (std::size_t index = 0; index < key_names.size(); ++index) {
            if (key_names[index] == name) pending_ = static_cast<Key>(index);
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& error) override {
        // The echoed token may hold bytes that are not UTF-8, and the text ends up on screen.
        auto text = json_error_text(error);
        const auto echo = "; last read: '" + last_token + "'";
        if (const auto at = text.find(echo); at != std::string::npos) text.erase(at, echo.size());
        failure = with_position_at_end(std::move(text), position);
        return false;
    }

private:
    bool scalar() {
        if (depth_ == 0) return not_an_object("a single value");
        if (depth_ == 1 && pending_) record(std::nullopt);
        pending_.reset();
        return true;
    }

    bool not_an_object(std::string_view found) {
        failure = fmt::format("invalid type: {}, expected a JSON object", found);
        return false;
    }

    void record(std::optional<std::string> text) {
        auto& field = fields[static_cast<std::size_t>(*pending_)];
        ++field.occurrences;
        field.text = std::move(text);
    }

    // "parse error at line 1, column 5: unexpected x" becomes "unexpected x at line 1 column 5"; a failure
    // reported without a position (a number too large) is given one counted the same way.
    std::string with_position_at_end(std::string text, std::size_t position) const {
        constexpr std::string_view lead = "parse error at line ";
        if (!text.starts_with(lead)) return text + position_text(payload_, position);
        const auto comma = text.find(", column ", lead.size());
        const auto colon = text.find(": ", lead.size());
        if (comma == std::string::npos || colon == std::string::npos || colon < comma) return text;
        const auto line = text.substr(lead.size(), comma - lead.size());
        const auto column = text.substr(comma + 9, colon - comma - 9);
        return fmt::format("{} at line {} column {}", text.substr(colon + 2), line, column);
    }

    std::string_view payload_;
    int depth_ = 0;
    std::optional<Key> pending_;
};

struct DecodeFailure {
    std::string text;
};

template <class T>
using Decoded = std::variant<T, DecodeFailure>;

Decoded<std::string> required_text(const ResponseFields& sax, Key key) {
    const auto& field = sax.fields[static_cast<std::size_t>(key)];
    const auto name = key_names[static_cast<std::size_t>(key)];
    if (field.occurrences == 0) return DecodeFailure{fmt::format("missing field `{}`", name)};
    if (field.occurrences > 1) return DecodeFailure{fmt::format("duplicate field `{}`", name)};
    if (!field.text) return DecodeFailure{fmt::format("invalid type: field `{}` must be a string", name)};
    return *field.text;
}

DecodeFailure unknown_variant(std::string_view found, std::string_view expected) {
    return DecodeFailure{fmt::format("unknown variant `{}`, expected one of {}", found, expected)};
}

Decoded<ErrorType> error_type_named(std::string_view name) {
    if (name == "error") return ErrorType::Error;
    if (name == "auth_error") return ErrorType::AuthError;
    return unknown_variant(name, "`error`, `auth_error`");
}

Decoded<AuthMessageType> auth_message_type_named(std::string_view name) {
    if (name == "visible") return AuthMessageType::Visible;
    if (name == "secret") return AuthMessageType::Secret;
    if (name == "info") return AuthMessageType::Info;
    if (name == "error") return AuthMessageType::Error;
    return unknown_variant(name, "`visible`, `secret`, `info`, `error`");
}

// Checks both fields of a two-field variant, then builds it from the first field's enumeration.
template <class Variant, class Kind>
Decoded<Response> two_field_response(const ResponseFields& sax, Key kind_key, Key text_key,
                                     Decoded<Kind> (*kind_named)(std::string_view)) {
    auto kind_name = required_text(sax, kind_key);
    if (auto* failure = std::get_if<DecodeFailure>(&kind_name)) return *failure;
    auto text = required_text(sax, text_key);
    if (auto* failure = std::get_if<DecodeFailure>(&text)) return *failure;
    auto kind = kind_named(std::get<std::string>(kind_name));
    if (auto* failure = std::get_if<DecodeFailure>(&kind)) return *failure;
    return Response{Variant{std::get<Kind>(kind), std::move(std::get<std::string>(text))}};
}

Decoded<Response> response_from(const ResponseFields& sax) {
    auto type = required_text(sax, Key::Type);
    if (auto* failure = std::get_if<DecodeFailure>(&type)) return *failure;
    const auto& name = std::get<std::string>(type);
    if (name == "success") return Response{response::Success{}};
    if (name == "error") {
        return two_field_response<response::Error, ErrorType>(sax, Key::ErrorType, Key::Description, &error_type_named);
    }
    if (name == "auth_message") {
        return two_field_response<response::AuthMessage, AuthMessageType>(sax, Key::AuthMessageType, Key::AuthMessage,
                                                                          &auth_message_type_named);
    }
    return unknown_variant(name, "`success`, `error`, `auth_message`");
}

}  // namespace

std::variant<Response, CodecError> decode_response(std::string_view payload) {
    // The reader takes a NUL byte for the end of its input, so "{...}\0junk" would pass as one object.
    // JSON allows no raw NUL anywhere, inside strings included.
    if (const auto nul = payload.find('\0'); nul != std::string_view::npos) {
        return codec_error::Serialization{"unexpected NUL byte" + position_text(payload, nul + 1)};
    }
    ResponseFields sax(payload);
    try {
        // Strict: after the object only whitespace may follow.
        const bool parsed =
            Json::sax_parse(payload.begin(), payload.end(), &sax, nlohmann::detail::input_format_t::json,
                            /*strict=*/true);
        if (!parsed) return codec_error::Serialization{sax.failure.value_or("invalid JSON")};
    } catch (const nlohmann::json::exception& error) {
        return codec_error::Serialization{json_error_text(error)};
    }
    auto decoded = response_from(sax);
    if (auto* failure = std::get_if<DecodeFailure>(&decoded)) return codec_error::Serialization{failure->text};
    return std::get<Response>(std::move(decoded));
}

}  // namespace glimgate::greetd
