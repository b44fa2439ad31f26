#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "net.h"
#include "wide_win.h"

namespace brantelo::platform {

namespace {

SOCKET sock(const Socket& s) { return static_cast<SOCKET>(s.handle()); }

std::string error_text(int code) {
    return system_message(static_cast<unsigned long>(code)) + " (os error " + std::to_string(code) + ")";
}

void set_timeout(const Socket& s, int option, int ms) {
    DWORD value = static_cast<DWORD>(ms);
    setsockopt(sock(s), SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
}

constexpr int kMostPerCall = 1 << 30;  // the Winsock calls take an int length

}  // namespace

bool net_startup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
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
        closesocket(static_cast<SOCKET>(handle_));
        handle_ = invalid;
    }
}

ListenResult listen_loopback(int backlog) {
    ListenResult out;
    SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        out.error = error_text(WSAGetLastError());
        return out;
    }
    Socket owned(static_cast<std::intptr_t>(s));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(s, backlog) != 0) {
        out.error = error_text(WSAGetLastError());
        return out;  // owned closes itself
    }
    out.socket = std::move(owned);
    return out;
}

int bound_port(const Socket& listener) {
    sockaddr_storage addr{};
    int len = sizeof addr;
    if (getsockname(sock(listener), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return -1;
}

Socket accept_connection(const Socket& listener) {
    SOCKET s = accept(sock(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return Socket();
    // Started programs must not inherit the connection.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return Socket(static_cast<std::intptr_t>(s));
}

bool peer_is_loopback(const Socket& s) {
    sockaddr_storage addr{};
    int len = sizeof addr;
    if (getpeername(sock(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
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
    BOOL on = TRUE;
    setsockopt(sock(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

RecvResult recv_some(const Socket& s, char* buf, std::size_t len, std::size_t& n) {
    n = 0;
    int want = len > static_cast<std::size_t>(kMostPerCall) ? kMostPerCall : static_cast<int>(len);
    for (;;) {
        int got = recv(sock(s), buf, want, 0);
        if (got > 0) {
            n = static_cast<std::size_t>(got);
            return RecvResult::data;
        }
        if (got == 0) return RecvResult::closed;
        int err = WSAGetLastError();
        if (err == WSAEINTR) continue;
        return err == WSAESHUTDOWN ? RecvResult::shut_down : RecvResult::failed;
    }
}

long send_some(const Socket& s, const char* buf, std::size_t len) {
    int want = len > static_cast<std::size_t>(kMostPerCall) ? kMostPerCall : static_cast<int>(len);
    for (;;) {
        int sent = send(sock(s), buf, want, 0);
        if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEINTR) continue;
        return sent;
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

void shutdown_send(const Socket& s) { shutdown(sock(s), SD_SEND); }

}  // namespace brantelo::platform
