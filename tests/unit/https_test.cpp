// The outgoing request client against a scripted server on 127.0.0.1 started by the test.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/https.h"
#include "platform/net.h"

using namespace brantelo;

namespace {

// serve() tests for stall alone, so reply and close take the same path; close with an empty reply
// ends the stream before a single byte was sent.
enum class After { reply, close, stall };

struct Script {
    std::string reply;  // bytes sent back after the request has been read
    After after = After::reply;
};

// One connection: read the whole request (head and Content-Length body), then act on the script.
class ScriptedServer {
public:
    // The thread starts last, when the members are initialised and the port is known, so port()
    // can be called as soon as the constructor returns.
    explicit ScriptedServer(Script script) : script_(std::move(script)) {
        EXPECT_TRUE(platform::net_startup());
        auto l = platform::listen_loopback(4);
        if (l) listener_ = std::move(*l);
        port_ = platform::bound_port(listener_);
        thread_ = std::thread([this] { serve(); });
    }
    // Joined before the members go, since serve() uses them through this.
    ~ScriptedServer() { thread_.join(); }
    std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }
    // Complete once the client has its reply, because serve() stops appending to request_ before
    // it sends.
    const std::string& request() const { return request_; }

private:
    void serve() {
        platform::Socket c = platform::accept_connection(listener_);
        if (!c.valid()) return;
        platform::set_recv_timeout(c, 10'000);
        char buf[4096];
        // npos stands for a head whose end has not been seen yet, so the loop goes on however the
        // request is split over reads.
        std::size_t need = std::string::npos;
        while (need == std::string::npos || request_.size() < need) {
            auto n = platform::recv_some(c, buf, sizeof buf);
            if (!n) return;
            request_.append(buf, *n);
            std::size_t end = request_.find("\r\n\r\n");
            if (end != std::string::npos && need == std::string::npos) {
                // The search may hit the body or find nothing (npos); at < end rules out both and
                // leaves length 0. The 16 skips "Content-Length: " itself.
                std::size_t at = request_.find("Content-Length: ");
                std::size_t length = at < end ? std::stoul(request_.substr(at + 16)) : 0;
                // The 4 covers the "\r\n\r\n" that ends the head: with end at 200 and a body of 9
                // bytes, need is 213.
                need = end + 4 + length;
            }
        }
        if (script_.after == After::stall) {
            // Hold the connection until the client gives up and closes it.
            platform::set_recv_timeout(c, 20'000);
            while (platform::recv_some(c, buf, sizeof buf)) {
            }
            return;
        }
        (void)platform::send_all(c, script_.reply.data(), script_.reply.size());
        // Ends the stream towards the client while this side can still read, so a short or empty
        // reply shows as ended instead of leaving the client waiting.
        platform::shutdown_send(c);
        // Let the client read everything before the socket closes.
        platform::set_recv_timeout(c, 5'000);
        while (platform::recv_some(c, buf, sizeof buf)) {
        }
    }

    Script script_;
    platform::Socket listener_;
    int port_ = -1;
    std::string request_;
    std::thread thread_;
};

using HttpsOutcome = Outcome<platform::HttpsReply, platform::HttpsFailure>;

// The last argument is the largest reply body the client takes; LargestReplyIs65536Bytes tests
// both sides of it.
HttpsOutcome send_to(ScriptedServer& server, const std::string& body = "a=1&b=%20", int timeout_ms = 20'000) {
    return platform::send_request({"127.0.0.1", server.port(), false}, "POST", "/base/api/v1/support", body,
                                  timeout_ms, 65'536);
}

// The failure of an outcome, or a value that names success.
int failure_of(const HttpsOutcome& r) { return r ? -1 : static_cast<int>(r.failure()); }
// The same integer form as failure_of, so the two can be compared and printed by EXPECT_EQ.
int kind(platform::HttpsFailure f) { return static_cast<int>(f); }

// extra must be whole header lines, each with its "\r\n", because the blank line that ends the
// head follows it directly. reply_of(200, "fine") declares 4 bytes.
std::string reply_of(int status, const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

}  // namespace

TEST(Https, SendsTheFixedRequest) {
    ScriptedServer server({reply_of(200, "fine")});
    HttpsOutcome r = send_to(server, "kind=file&text=%D0%96");
    ASSERT_TRUE(r.ok()) << failure_of(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "fine");
    const std::string& q = server.request();
    EXPECT_TRUE(q.starts_with("POST /base/api/v1/support HTTP/1.1\r\n")) << q;
    // The leading "\r\n" makes each match start at the beginning of a header line. The length is
    // 21 because "kind=file" is 9, "&" 1, "text=" 5 and "%D0%96" 6 bytes: the escapes are sent as
    // given, not decoded.
    for (const char* line :
         {"\r\nUser-Agent: Quorvane\r\n", "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
          "\r\nAccept: text/plain\r\n", "\r\nContent-Length: 21\r\n"})
        EXPECT_NE(q.find(line), std::string::npos) << line << " in " << q;
    // The server never sends an interim "100 Continue" that a client with this header would wait
    // for.
    EXPECT_EQ(q.find("Expect:"), std::string::npos) << q;
    EXPECT_EQ(q.find("Transfer-Encoding:"), std::string::npos) << q;
    EXPECT_TRUE(q.ends_with("\r\n\r\nkind=file&text=%D0%96")) << q;
}

TEST(Https, ReturnsErrorStatusesAndRedirectsUnchanged) {
    // An error status is still a successful outcome. For 302 the Location names another port, so
    // getting 302 and the body back shows that the redirect was not followed.
    for (int status : {302, 400, 429, 500, 599}) {
        ScriptedServer server({reply_of(status, "error=x\n", "Location: http://127.0.0.1:1/elsewhere\r\n")});
        HttpsOutcome r = send_to(server);
        ASSERT_TRUE(r.ok()) << status << " " << failure_of(r);
        EXPECT_EQ(r->status, status);
        EXPECT_EQ(r->body, "error=x\n");
    }
}

TEST(Https, LargestReplyIs65536Bytes) {
    {
        ScriptedServer server({reply_of(200, std::string(65'536, 'z'))});
        HttpsOutcome r = send_to(server);
        ASSERT_TRUE(r.ok()) << failure_of(r);
        EXPECT_EQ(r->body.size(), 65'536u);
    }
    {
        // One byte over the limit fails the whole request; no shortened body is handed back.
        ScriptedServer server({reply_of(200, std::string(65'537, 'z'))});
        HttpsOutcome r = send_to(server);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(failure_of(r), kind(platform::HttpsFailure::reply_too_large));
    }
}

TEST(Https, FailuresAreNamedByTheirStep) {
    struct Case {
        Script script;
        platform::HttpsFailure failure;
    };
    // The second reply promises 100 bytes and ends after 10. The last two lie just outside the
    // accepted statuses: 99 is too low, and 600 follows the 599 that passes above.
    const Case cases[] = {
        {{"", After::close}, platform::HttpsFailure::no_reply},
        {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b", After::reply},
         platform::HttpsFailure::reply_incomplete},
        {{"HTTP/1.1 099 Low\r\nContent-Length: 0\r\n\r\n", After::reply}, platform::HttpsFailure::bad_reply},
        {{"HTTP/1.1 600 High\r\nContent-Length: 0\r\n\r\n", After::reply}, platform::HttpsFailure::bad_reply},
    };
    for (const Case& c : cases) {
        ScriptedServer server(c.script);
        HttpsOutcome r = send_to(server);
        EXPECT_FALSE(r.ok()) << kind(c.failure);
        EXPECT_EQ(failure_of(r), kind(c.failure));
    }
}

TEST(Https, ReplyTimeOutIsNoReply) {
    ScriptedServer server({"", After::stall});
    // The client gives up after 500 ms and closes, which also ends the server's stall loop, so the
    // join does not last the full 20 seconds.
    HttpsOutcome r = send_to(server, "x=1", 500);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(failure_of(r), kind(platform::HttpsFailure::no_reply));
}

TEST(Https, NothingListeningIsNoConnection) {
    std::uint16_t port;
    {
        // No ScriptedServer exists in this test to start the network layer.
        ASSERT_TRUE(platform::net_startup());
        auto l = platform::listen_loopback(1);
        ASSERT_TRUE(l.ok());
        port = static_cast<std::uint16_t>(platform::bound_port(*l));
    }  // closed again: nothing listens there now
    HttpsOutcome r =
        platform::send_request({"127.0.0.1", port, false}, "POST", "/p", std::string("a"), 5'000, 65'536);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(failure_of(r), kind(platform::HttpsFailure::no_connection));
}
