// Loopback TCP sockets as the Host needs them: one listener, accepted connections with time-outs,
// sends that never raise a signal when the peer has gone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace brantelo::platform {

// Starts the socket library where the OS needs it (Winsock); true on success.
[[nodiscard]] bool net_startup();

// A connected or listening socket. Move-only; closes itself.
class Socket {
public:
    Socket() = default;
    explicit Socket(std::intptr_t handle) : handle_(handle) {}
    Socket(Socket&& other) noexcept : handle_(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { close(); }

    bool valid() const { return handle_ != invalid; }
    std::intptr_t handle() const { return handle_; }
    std::intptr_t release() {
        std::intptr_t h = handle_;
        handle_ = invalid;
        return h;
    }
    void close();

    static constexpr std::intptr_t invalid = -1;

private:
    std::intptr_t handle_ = invalid;
};

// A failure the system reported: its code and its own description (in the user's language).
struct SystemError {
    int code = 0;
    std::string description;
    std::string text() const { return description + " (os error " + std::to_string(code) + ")"; }
};

// TCP over IPv4 bound to 127.0.0.1, port 0, listening with the given backlog.
Outcome<Socket, SystemError> listen_loopback(int backlog);

// The bound port, or -1 when the address cannot be read back or is neither IPv4 nor IPv6.
int bound_port(const Socket& listener);

// Blocks for the next connection; an invalid socket when accepting failed.
Socket accept_connection(const Socket& listener);

// The peer's address as the system gives it.
struct PeerAddress {
    enum class Family { unknown, ipv4, ipv6 } family = Family::unknown;
    std::array<std::uint8_t, 16> bytes{};  // network order; IPv4 in the first four
};
PeerAddress peer_address(const Socket& s);

// True when the peer is IPv4 127.x.y.z or exactly ::1.
bool peer_is_loopback(const Socket& s);

void set_recv_timeout(const Socket& s, int ms);
void set_send_timeout(const Socket& s, int ms);
void set_no_delay(const Socket& s);

enum class RecvFailure { closed, shut_down, failed };  // failed includes time-outs

// Receives up to len bytes (at least one): the byte count, or why nothing came.
Outcome<std::size_t, RecvFailure> recv_some(const Socket& s, char* buf, std::size_t len);

// Sends up to len bytes once; returns the bytes moved, 0 or less on failure. Never raises SIGPIPE.
long send_some(const Socket& s, const char* buf, std::size_t len);

// Sends up to the length of both pieces once, the first before the second (a gathering send); returns the
// bytes moved of the two together, 0 or less on failure. Never raises SIGPIPE.
long send_some(const Socket& s, std::string_view first, std::string_view second);

// Sends all bytes, in as many pieces as the socket takes; false when a send moved nothing or failed.
[[nodiscard]] bool send_all(const Socket& s, const char* buf, std::size_t len);

// Sends all of both pieces, the first before the second, in one call where the socket takes them all (a
// response head and its body leave together); false when a send moved nothing or failed.
[[nodiscard]] bool send_all(const Socket& s, std::string_view first, std::string_view second);

void shutdown_send(const Socket& s);

// Ends the connection in both directions from any thread: a receive waiting on it, or any later one,
// fails at once. The socket stays open (its owner closes it).
void abort_receive(const Socket& s);

}  // namespace brantelo::platform
