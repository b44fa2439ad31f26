// Sends of the loopback socket layer over a real connection: a head and a body given apart arrive as
// one stream, whole and in order, however the socket splits them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/net.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace brantelo;

namespace {

// A client socket of the system's own, connected to 127.0.0.1:port.
platform::Socket connect_to(int port) {
#ifdef _WIN32
    SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (c == INVALID_SOCKET) return {};
    platform::Socket s(static_cast<std::intptr_t>(c));
#else
    int c = socket(AF_INET, SOCK_STREAM, 0);
    if (c < 0) return {};
    platform::Socket s(c);
#endif
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
    return s;
}

// Everything the peer sends until it shuts its side down, read in small pieces after a pause so that
// the sender fills the socket's buffers and has to go on in parts.
std::string read_to_end(const platform::Socket& s) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::set_recv_timeout(s, 10'000);
    std::string got;
    char buf[1500];
    while (auto n = platform::recv_some(s, buf, sizeof buf)) got.append(buf, *n);
    return got;
}

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// Sends with `send` on an accepted connection and returns what the client read, and whether the send
// reported success.
template <typename Send>
std::pair<std::string, bool> round_trip(Send send) {
    EXPECT_TRUE(platform::net_startup());
    auto listener = platform::listen_loopback(4);
    EXPECT_TRUE(listener);
    if (!listener) return {};
    platform::Socket client = connect_to(platform::bound_port(*listener));
    EXPECT_TRUE(client.valid());
    platform::Socket server = platform::accept_connection(*listener);
    EXPECT_TRUE(server.valid());
    bool ok = false;
    std::thread sender([&] {
        platform::set_send_timeout(server, 10'000);
        ok = send(server);
        platform::shutdown_send(server);
    });
    std::string got = read_to_end(client);
    sender.join();
    return {got, ok};
}

struct Case {
    const char* name;
    std::size_t head;
    std::size_t body;
};

const Case kCases[] = {
    {"a small response", 300, 1'000},
    {"a head alone", 600, 0},
    {"a body far larger than the socket's buffers", 700, 3'000'000},
};

TEST(LoopbackSend, HeadAndBodyFromMemoryArriveWholeAndInOrder) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string head = pattern(c.head), body = pattern(c.body + 7).substr(7);
        auto [got, ok] =
            round_trip([&](const platform::Socket& s) { return platform::send_all(s, head, body); });
        EXPECT_TRUE(ok);
        EXPECT_EQ(got.size(), head.size() + body.size());
        EXPECT_TRUE(got == head + body);
    }
}

TEST(LoopbackSend, ASendToAClosedPeerFailsWithoutEndingTheProcess) {
    EXPECT_TRUE(platform::net_startup());
    auto listener = platform::listen_loopback(4);
    ASSERT_TRUE(listener);
    platform::Socket client = connect_to(platform::bound_port(*listener));
    platform::Socket server = platform::accept_connection(*listener);
    ASSERT_TRUE(server.valid());
    client.close();
    const std::string body = pattern(4'000'000);
    // Where the reset is not reported (wine), the send time-out ends the send instead.
    platform::set_send_timeout(server, 2'000);
    EXPECT_FALSE(platform::send_all(server, "HTTP/1.1 200 OK\r\n\r\n", body));
}

// Another socket cannot take the listener's address, not even one that asks to reuse it (on Windows
// the listener asks for exclusive use of its port).
TEST(LoopbackListen, NoOtherSocketBindsTheListenersPort) {
    EXPECT_TRUE(platform::net_startup());
    auto listener = platform::listen_loopback(4);
    ASSERT_TRUE(listener);
    const int port = platform::bound_port(*listener);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
#ifdef _WIN32
    BOOL exclusive = FALSE;
    int len = sizeof exclusive;
    ASSERT_EQ(getsockopt(static_cast<SOCKET>(listener->handle()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                         reinterpret_cast<char*>(&exclusive), &len),
              0);
    EXPECT_TRUE(exclusive);
    SOCKET other = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(other, INVALID_SOCKET);
    platform::Socket owned(static_cast<std::intptr_t>(other));
    BOOL reuse = TRUE;
    setsockopt(other, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
#else
    int other = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    platform::Socket owned(other);
    int reuse = 1;
    setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
#endif
    EXPECT_NE(bind(other, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
}

// A receive that waits on a connection ends as soon as another thread aborts it, long before its time-out.
TEST(LoopbackReceive, AnAbortFromAnotherThreadEndsAWaitingReceive) {
    EXPECT_TRUE(platform::net_startup());
    auto listener = platform::listen_loopback(4);
    ASSERT_TRUE(listener);
    platform::Socket client = connect_to(platform::bound_port(*listener));
    platform::Socket server = platform::accept_connection(*listener);
    ASSERT_TRUE(server.valid());
    platform::set_recv_timeout(server, 30'000);
    const auto start = std::chrono::steady_clock::now();
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        platform::abort_receive(server);
    });
    char buf[16];
    const bool received = static_cast<bool>(platform::recv_some(server, buf, sizeof buf));
    const auto waited = std::chrono::steady_clock::now() - start;
    aborter.join();
    EXPECT_FALSE(received);
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the receive waited for its time-out";
    // Later receives fail at once too.
    EXPECT_FALSE(platform::recv_some(server, buf, sizeof buf));
}

}  // namespace
