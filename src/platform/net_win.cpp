#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/net.h"
#include "platform/socket_address.h"
#include "platform/wide_win.h"

namespace brantelo::platform {

namespace {

SOCKET sock(const Socket& s) { return static_cast<SOCKET>(s.handle()); }

SystemError system_error(int code) { return {code, system_message(static_cast<unsigned long>(code))}; }

void set_timeout(const Socket& s, int option, int ms) {
    // Winsock takes these timeouts as a DWORD of milliseconds, not as a timeval.
    DWORD value = static_cast<DWORD>(ms);
    setsockopt(sock(s), SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
}

constexpr int kMostBytesPerCall = 1 << 30;  // the Winsock calls take an int length

}  // namespace

bool net_startup() {
    WSADATA data;
    // Asks for Winsock version 2.2.
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void Socket::close() {
    if (handle_ != invalid) {
        closesocket(static_cast<SOCKET>(handle_));
        handle_ = invalid;
    }
}

Outcome<Socket, SystemError> listen_loopback(int backlog) {
    SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return system_error(WSAGetLastError());
    Socket owned(static_cast<std::intptr_t>(s));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // No other program may bind the same address and port, not even one that asks to reuse it.
    BOOL exclusive = TRUE;
    if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                   sizeof exclusive) != 0)
        return system_error(WSAGetLastError());
    if (bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(s, backlog) != 0)
        return system_error(WSAGetLastError());  // owned closes itself
    return owned;
}

int bound_port(const Socket& listener) {
    sockaddr_storage addr{};
    int len = sizeof addr;
    if (getsockname(sock(listener), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    return port_of(addr);
}

Socket accept_connection(const Socket& listener) {
    SOCKET s = accept(sock(listener), nullptr, nullptr);
    // A failed accept yields a Socket without a handle, which the caller has to check for.
    if (s == INVALID_SOCKET) return Socket();
    // Started programs must not inherit the connection.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return Socket(static_cast<std::intptr_t>(s));
}

PeerAddress peer_address(const Socket& s) {
    sockaddr_storage addr{};
    int len = sizeof addr;
    if (getpeername(sock(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
    return address_of(addr);
}

void set_recv_timeout(const Socket& s, int ms) { set_timeout(s, SO_RCVTIMEO, ms); }
void set_send_timeout(const Socket& s, int ms) { set_timeout(s, SO_SNDTIMEO, ms); }

void set_no_delay(const Socket& s) {
    BOOL on = TRUE;
    setsockopt(sock(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

Outcome<std::size_t, RecvFailure> recv_some(const Socket& s, char* buf, std::size_t len) {
    // A longer buffer is filled only in part: with len at 3 GiB, at most 1 GiB is asked for. The
    // comparison comes before the cast, which could otherwise turn a large len negative.
    int want = len > static_cast<std::size_t>(kMostBytesPerCall) ? kMostBytesPerCall : static_cast<int>(len);
    for (;;) {
        int got = recv(sock(s), buf, want, 0);
        if (got > 0) return static_cast<std::size_t>(got);
        if (got == 0) return RecvFailure::closed;
        int err = WSAGetLastError();
        if (err == WSAEINTR) continue;
        // Receiving after this side has shut the socket down is told apart from other errors; an
        // expired timeout counts as failed.
        return err == WSAESHUTDOWN ? RecvFailure::shut_down : RecvFailure::failed;
    }
}

long send_some(const Socket& s, const char* buf, std::size_t len) {
    int want = len > static_cast<std::size_t>(kMostBytesPerCall) ? kMostBytesPerCall : static_cast<int>(len);
    for (;;) {
        int sent = send(sock(s), buf, want, 0);
        if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEINTR) continue;
        // SOCKET_ERROR is -1, so callers see the same failure value as from the two-piece form.
        return sent;
    }
}

long send_some(const Socket& s, std::string_view first, std::string_view second) {
    // Both pieces together at most kMostBytesPerCall, so that the count fits a long.
    auto most = static_cast<std::size_t>(kMostBytesPerCall);
    std::size_t first_len = first.size() < most ? first.size() : most;
    // The second piece gets what the first leaves over: with 100 bytes in first, at most 2^30 -
    // 100 of second go along. If first fills the cap, second_len is 0 and the next call continues.
    std::size_t second_len = second.size() < most - first_len ? second.size() : most - first_len;
    WSABUF pieces[2] = {{static_cast<ULONG>(first_len), const_cast<char*>(first.data())},
                        {static_cast<ULONG>(second_len), const_cast<char*>(second.data())}};
    for (;;) {
        DWORD sent = 0;
        // Without an overlapped structure the call completes before it returns, so sent and pieces
        // may live on the stack.
        if (WSASend(sock(s), pieces, 2, &sent, 0, nullptr, nullptr) == 0) return static_cast<long>(sent);
        if (WSAGetLastError() != WSAEINTR) return -1;
    }
}

void shutdown_send(const Socket& s) { shutdown(sock(s), SD_SEND); }

void abort_receive(const Socket& s) {
    shutdown(sock(s), SD_BOTH);
    // A receive already waiting is not woken by the shutdown alone.
    CancelIoEx(reinterpret_cast<HANDLE>(sock(s)), nullptr);
}

}  // namespace brantelo::platform
