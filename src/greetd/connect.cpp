/*
 * Opens a non-blocking Unix stream socket to the path in the environment and hands it over once
 * the connection is established. The raw descriptor is created and connected first, then adopted
 * by an Asio socket on the awaiting coroutine's executor. Each failure comes back as a value, with
 * its descriptor closed on the way out.
 */
#include "greetd/connect.hpp"

#include "greetd/os_error.hpp"
#include <textutil/os_error.hpp>
#include <textutil/owned_fd.hpp>

#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace glimgate::greetd {

namespace {

client_error::Connect connect_error(int error_number) { return {textutil::os_error_text(error_number)}; }

}  // namespace

asio::awaitable<ClientResult<GreetdConnection>> connect() {
    const char* variable = std::getenv("GREETD_SOCK");
    if (variable == nullptr) co_return client_error::SocketNotSet{};
    const std::string_view path(variable);

    // Zeroed so that the byte after the copied path is already its terminator; with Linux's
    // 108-byte sun_path the longest accepted path is 107 bytes.
    sockaddr_un address{};
    // The path and its terminating zero byte must fit the address.
    if (path.size() >= sizeof(address.sun_path)) co_return client_error::Connect{"path must be shorter than SUN_LEN"};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // An empty path is passed with no name at all, which the kernel refuses, rather than
    // as a zero byte, which would name an abstract socket.
    const auto address_length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path.empty() ? 0 : 1));

    textutil::OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) co_return connect_error(errno);
    // EINPROGRESS means the attempt is still running, and its outcome is collected below.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), address_length) != 0 && errno != EINPROGRESS) {
        co_return connect_error(errno);
    }

    UnixSocket socket(co_await asio::this_coro::executor);
    asio::error_code error;
    socket.assign(asio::local::stream_protocol(), fd.get(), error);
    if (error) co_return client_error::Connect{io_error_text(error)};
    // Released only after a successful assign: before that the guard must close the descriptor,
    // and afterwards two owners would close it twice.
    fd.release();

    co_await socket.async_wait(UnixSocket::wait_write, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return client_error::Connect{io_error_text(error)};
    int pending = 0;
    socklen_t pending_size = sizeof pending;
    // Becoming writable only says that the attempt has ended; SO_ERROR tells whether it succeeded,
    // with 0 for success.
    if (::getsockopt(socket.native_handle(), SOL_SOCKET, SO_ERROR, &pending, &pending_size) != 0) pending = errno;
    if (pending != 0) co_return connect_error(pending);
    co_return GreetdConnection{std::move(socket)};
}

}  // namespace glimgate::greetd
