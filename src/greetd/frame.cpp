#include "greetd/frame.hpp"

#include "greetd/os_error.hpp"
#include "greetd/request_json.hpp"
#include "greetd/response_json.hpp"

#include <asio/error.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <array>
#include <cstring>

namespace glimgate::greetd {

namespace {

// Each transfer is tried on the socket first and only then waits for readiness. Asio's
// own composed operations stop trying a socket after a failed or short transfer and wait
// for a readiness edge that a broken connection never raises again, which would leave
// a later request on that connection hanging instead of failing.
bool make_non_blocking(UnixSocket& socket, asio::error_code& error) {
    if (!socket.non_blocking()) socket.non_blocking(true, error);
    return !error;
}

bool must_wait(const asio::error_code& error) {
    return error == asio::error::would_block || error == asio::error::try_again;
}

// Writes every byte; a write that accepts nothing while bytes remain is a failure.
asio::awaitable<std::optional<CodecError>> write_all(UnixSocket& socket, const char* data, std::size_t size) {
    asio::error_code error;
    if (!make_non_blocking(socket, error)) co_return codec_error::Io{io_error_text(error)};
    while (size > 0) {
        const std::size_t written = socket.write_some(asio::buffer(data, size), error);
        if (must_wait(error)) {
            error.clear();
            co_await socket.async_wait(UnixSocket::wait_write, asio::redirect_error(asio::use_awaitable, error));
            if (error) co_return codec_error::Io{io_error_text(error)};
            continue;
        }
        if (error == asio::error::interrupted) continue;
        if (error) co_return codec_error::Io{io_error_text(error)};
        if (written == 0) co_return codec_error::Io{"write zero"};
        data += written;
        size -= written;
    }
    co_return std::nullopt;
}

// Fills the buffer; `error` is eof when the stream ended first.
asio::awaitable<void> read_exactly(UnixSocket& socket, char* data, std::size_t size, asio::error_code& error) {
    if (!make_non_blocking(socket, error)) co_return;
    while (size > 0) {
        const std::size_t got = socket.read_some(asio::buffer(data, size), error);
        if (must_wait(error)) {
            error.clear();
            co_await socket.async_wait(UnixSocket::wait_read, asio::redirect_error(asio::use_awaitable, error));
            if (error) co_return;
            continue;
        }
        if (error == asio::error::interrupted) continue;
        if (error) co_return;
        data += got;
        size -= got;
    }
}

}  // namespace

asio::awaitable<std::optional<CodecError>> write_request(UnixSocket& socket, const Request& request) {
    auto encoded = encode_request(request);
    if (auto* failure = std::get_if<CodecError>(&encoded)) co_return *failure;
    const auto& payload = std::get<SecretText>(encoded);
    if (payload.size() > UINT32_MAX) co_return codec_error::Serialization{"request does not fit a frame"};

    const auto length = static_cast<std::uint32_t>(payload.size());
    std::array<char, 4> header{};
    std::memcpy(header.data(), &length, header.size());  // native byte order
    auto header_failure = co_await write_all(socket, header.data(), header.size());
    if (header_failure) co_return header_failure;
    co_return co_await write_all(socket, payload.view().data(), payload.size());
}

asio::awaitable<std::variant<Response, CodecError>> read_response(UnixSocket& socket) {
    asio::error_code error;
    std::array<char, 4> header{};
    co_await read_exactly(socket, header.data(), header.size(), error);
    if (error == asio::error::eof) co_return codec_error::Eof{};
    if (error) co_return codec_error::Io{io_error_text(error)};

    std::uint32_t length = 0;
    std::memcpy(&length, header.data(), header.size());
    if (length > max_response_length) {
        co_return codec_error::Io{
            fmt::format("response of {} bytes exceeds the limit of {} bytes", length, max_response_length)};
    }

    std::string payload(length, '\0');
    if (length > 0) {
        co_await read_exactly(socket, payload.data(), payload.size(), error);
        if (error == asio::error::eof) co_return codec_error::Io{"early eof"};
        if (error) co_return codec_error::Io{io_error_text(error)};
    }
    co_return decode_response(payload);
}

}  // namespace glimgate::greetd
