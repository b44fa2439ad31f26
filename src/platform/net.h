// Loopback TCP sockets as the Host needs them: one listener, accepted connections with time-outs,
// sends that never raise a signal when the peer has gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brantelo::platform {

// Starts the socket library where the OS needs it (Winsock); true on success.
bool net_startup();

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

struct ListenResult {
    Socket socket;
    std::string error;  // on failure: the system's description, " (os error N)"
};

// TCP over IPv4 bound to 127.0.0.1, port 0, listening with the given backlog.
ListenResult listen_loopback(int backlog);

// The bound port, or -1 when the address cannot be read back or is neither IPv4 nor IPv6.
int bound_port(const Socket& listener);

// Blocks for the next connection; an invalid socket when accepting failed.
Socket accept_connection(const Socket& listener);

// True when the peer is IPv4 127.x.y.z or exactly ::1.
bool peer_is_loopback(const Socket& s);

void set_recv_timeout(const Socket& s, int ms);
void set_send_timeout(const Socket& s, int ms);
void set_no_delay(const Socket& s);

enum class RecvResult { data, closed, shut_down, failed };  // failed includes time-outs

// Receives up to len bytes. Returns the result kind; n holds the byte count for data.
RecvResult recv_some(const Socket& s, char* buf, std::size_t len, std::size_t& n);

// Sends up to len bytes once; returns the bytes moved, 0 or less on failure. Never raises SIGPIPE.
long send_some(const Socket& s, const char* buf, std::size_t len);

// Sends all bytes, in as many pieces as the socket takes; false when a send moved nothing or failed.
bool send_all(const Socket& s, const char* buf, std::size_t len);

void shutdown_send(const Socket& s);

}  // namespace brantelo::platform
