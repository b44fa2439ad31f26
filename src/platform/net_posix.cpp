#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net.h"

namespace brantelo::platform {

namespace {

int fd(const Socket& s) { return static_cast<int>(s.handle()); }

std::string error_text(int code) {
    char buf[256] = {};
    const char* text = strerror_r(code, buf, sizeof buf);  // GNU form: returns the text
    return std::string(text) + " (os error " + std::to_string(code) + ")";
}

void set_timeout(const Socket& s, int option, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd(s), SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

bool net_startup() {
    // A peer that has gone must never end the process.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.release();
    }
    return *this;
}

void Socket::close() {
    if (handle_ != invalid) {
        ::close(static_cast<int>(handle_));
        handle_ = invalid;
    }
}

ListenResult listen_loopback(int backlog) {
    ListenResult out;
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        out.error = error_text(errno);
        return out;
    }
    Socket sock(s);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, backlog) != 0) {
        out.error = error_text(errno);
        return out;  // sock closes itself
    }
    out.socket = std::move(sock);
    return out;
}

int bound_port(const Socket& listener) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd(listener), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return -1;
}

Socket accept_connection(const Socket& listener) {
    int s = ::accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return Socket(s < 0 ? Socket::invalid : s);
}

bool peer_is_loopback(const Socket& s) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
    if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        return (ntohl(a->sin_addr.s_addr) >> 24) == 127;
    }
    if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        return std::memcmp(&a->sin6_addr, &in6addr_loopback, sizeof(in6_addr)) == 0;
    }
    return false;
}

void set_recv_timeout(const Socket& s, int ms) { set_timeout(s, SO_RCVTIMEO, ms); }
void set_send_timeout(const Socket& s, int ms) { set_timeout(s, SO_SNDTIMEO, ms); }

void set_no_delay(const Socket& s) {
    int on = 1;
    setsockopt(fd(s), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

RecvResult recv_some(const Socket& s, char* buf, std::size_t len, std::size_t& n) {
    n = 0;
    for (;;) {
        ssize_t got = ::recv(fd(s), buf, len, 0);
        if (got > 0) {
            n = static_cast<std::size_t>(got);
            return RecvResult::data;
        }
        if (got == 0) return RecvResult::closed;
        if (errno == EINTR) continue;
        return RecvResult::failed;
    }
}

long send_some(const Socket& s, const char* buf, std::size_t len) {
    for (;;) {
        ssize_t sent = ::send(fd(s), buf, len, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        return static_cast<long>(sent);
    }
}

bool send_all(const Socket& s, const char* buf, std::size_t len) {
    while (len > 0) {
        long sent = send_some(s, buf, len);
        if (sent <= 0) return false;
        buf += sent;
        len -= static_cast<std::size_t>(sent);
    }
    return true;
}

void shutdown_send(const Socket& s) { ::shutdown(fd(s), SHUT_WR); }

}  // namespace brantelo::platform
