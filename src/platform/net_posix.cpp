#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net.h"
#include "platform/socket_address.h"

namespace brantelo::platform {

namespace {

int fd(const Socket& s) { return static_cast<int>(s.handle()); }

SystemError system_error(int code) {
    char buf[256] = {};
    const char* text = strerror_r(code, buf, sizeof buf);  // GNU form: returns the text
    return {code, std::string(text)};
}

void set_timeout(const Socket& s, int option, int ms) {
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us. A value of 0 means
    // no timeout to the system.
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

void Socket::close() {
    if (handle_ != invalid) {
        ::close(static_cast<int>(handle_));
        // Marking the handle invalid makes a second close() harmless; otherwise it could close a
        // descriptor number that has since been reused.
        handle_ = invalid;
    }
}

Outcome<Socket, SystemError> listen_loopback(int backlog) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return system_error(errno);
    Socket sock(s);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the system choose a free port; bound_port() reads back which one it was.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure errno is read into the result before sock is destroyed, so closing the socket
    // cannot overwrite it.
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, backlog) != 0)
        return system_error(errno);  // sock closes itself
    return sock;
}

int bound_port(const Socket& listener) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd(listener), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    return port_of(addr);
}

Socket accept_connection(const Socket& listener) {
    // The close-on-exec flag is set as the descriptor is created, leaving no gap in which another
    // thread could start a program that inherits it.
    int s = ::accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return Socket(s < 0 ? Socket::invalid : s);
}

PeerAddress peer_address(const Socket& s) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
    return address_of(addr);
}

void set_recv_timeout(const Socket& s, int ms) { set_timeout(s, SO_RCVTIMEO, ms); }
void set_send_timeout(const Socket& s, int ms) { set_timeout(s, SO_SNDTIMEO, ms); }

void set_no_delay(const Socket& s) {
    int on = 1;
    setsockopt(fd(s), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Returns as soon as some bytes are there, not when buf is full. An expired receive timeout comes
// back as failed, and a len of 0 would read as closed.
Outcome<std::size_t, RecvFailure> recv_some(const Socket& s, char* buf, std::size_t len) {
    for (;;) {
        ssize_t got = ::recv(fd(s), buf, len, 0);
        if (got > 0) return static_cast<std::size_t>(got);
        if (got == 0) return RecvFailure::closed;
        if (errno == EINTR) continue;
        return RecvFailure::failed;
    }
}

// May take fewer than len bytes and gives -1 on an error; send_all() loops over the rest.
long send_some(const Socket& s, const char* buf, std::size_t len) {
    for (;;) {
        ssize_t sent = ::send(fd(s), buf, len, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        return static_cast<long>(sent);
    }
}

// Sends both pieces with one call and no joining copy. The count covers the two together, so the
// caller works out where it stopped.
long send_some(const Socket& s, std::string_view first, std::string_view second) {
    iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                       {const_cast<char*>(second.data()), second.size()}};
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = 2;
    for (;;) {
        ssize_t sent = ::sendmsg(fd(s), &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        return static_cast<long>(sent);
    }
}

// Ends only the sending half; data from the peer can still be received.
void shutdown_send(const Socket& s) { ::shutdown(fd(s), SHUT_WR); }

// A receive waiting on the socket returns at once: the shutdown of the receiving side ends it.
void abort_receive(const Socket& s) { ::shutdown(fd(s), SHUT_RDWR); }

}  // namespace brantelo::platform
