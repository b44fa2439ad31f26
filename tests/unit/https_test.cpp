// The outgoing request client against a scripted server on 127.0.0.1 started by the test.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/https.h"
#include "platform/net.h"

using namespace brantelo;

namespace {

enum class After { reply, close, stall };

struct Script {
    std::string reply;  // bytes sent back after the request has been read
    After after = After::reply;
};

// One connection: read the whole request (head and Content-Length body), then act on the script.
class ScriptedServer {
public:
    explicit ScriptedServer(Script script) : script_(std::move(script)) {
        platform::net_startup();
        platform::ListenResult l = platform::listen_loopback(4);
        listener_ = std::move(l.socket);
        port_ = platform::bound_port(listener_);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer() { thread_.join(); }
    std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }
    const std::string& request() const { return request_; }

private:
    void serve() {
        platform::Socket c = platform::accept_connection(listener_);
        if (!c.valid()) return;
        platform::set_recv_timeout(c, 10'000);
        char buf[4096];
        std::size_t need = std::string::npos;
        while (need == std::string::npos || request_.size() < need) {
            std::size_t n = 0;
            if (platform::recv_some(c, buf, sizeof buf, n) != platform::RecvResult::data) return;
            request_.append(buf, n);
            std::size_t end = request_.find("\r\n\r\n");
            if (end != std::string::npos && need == std::string::npos) {
                std::size_t at = request_.find("Content-Length: ");
                std::size_t length = at < end ? std::stoul(request_.substr(at + 16)) : 0;
                need = end + 4 + length;
            }
        }
        if (script_.after == After::stall) {
            // Hold the connection until the client gives up and closes it.
            platform::set_recv_timeout(c, 20'000);
            std::size_t n = 0;
            while (platform::recv_some(c, buf, sizeof buf, n) == platform::RecvResult::data) {
            }
            return;
        }
        platform::send_all(c, script_.reply.data(), script_.reply.size());
        platform::shutdown_send(c);
        // Let the client read everything before the socket closes.
        std::size_t n = 0;
        platform::set_recv_timeout(c, 5'000);
        while (platform::recv_some(c, buf, sizeof buf, n) == platform::RecvResult::data) {
        }
    }

    Script script_;
    platform::Socket listener_;
    int port_ = -1;
    std::string request_;
    std::thread thread_;
};

platform::HttpsResult send_to(ScriptedServer& server, const std::string& body = "a=1&b=%20",
                              int timeout_ms = 20'000) {
    return platform::send_request({"127.0.0.1", server.port(), false}, "POST", "/base/api/v1/support", body,
                                  timeout_ms);
}

std::string reply_of(int status, const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

}  // namespace

TEST(Https, SendsTheFixedRequest) {
    ScriptedServer server({reply_of(200, "fine")});
    platform::HttpsResult r = send_to(server, "kind=file&text=%D0%96");
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "fine");
    const std::string& q = server.request();
    EXPECT_TRUE(q.starts_with("POST /base/api/v1/support HTTP/1.1\r\n")) << q;
    for (const char* line :
         {"\r\nUser-Agent: Quorvane\r\n", "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
          "\r\nAccept: text/plain\r\n", "\r\nContent-Length: 21\r\n"})
        EXPECT_NE(q.find(line), std::string::npos) << line << " in " << q;
    EXPECT_EQ(q.find("Expect:"), std::string::npos) << q;
    EXPECT_EQ(q.find("Transfer-Encoding:"), std::string::npos) << q;
    EXPECT_TRUE(q.ends_with("\r\n\r\nkind=file&text=%D0%96")) << q;
}

TEST(Https, ReturnsErrorStatusesAndRedirectsUnchanged) {
    for (int status : {302, 400, 429, 500, 599}) {
        ScriptedServer server({reply_of(status, "error=x\n", "Location: http://127.0.0.1:1/elsewhere\r\n")});
        platform::HttpsResult r = send_to(server);
        ASSERT_TRUE(r.ok) << status << " " << r.failure;
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.body, "error=x\n");
    }
}

TEST(Https, LargestReplyIs65536Bytes) {
    {
        ScriptedServer server({reply_of(200, std::string(65'536, 'z'))});
        platform::HttpsResult r = send_to(server);
        ASSERT_TRUE(r.ok) << r.failure;
        EXPECT_EQ(r.body.size(), 65'536u);
    }
    {
        ScriptedServer server({reply_of(200, std::string(65'537, 'z'))});
        platform::HttpsResult r = send_to(server);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, "ответ сервера слишком большой");
        EXPECT_TRUE(r.body.empty());
    }
}

TEST(Https, FailuresAreNamedByTheirStep) {
    struct Case {
        Script script;
        const char* failure;
    };
    const Case cases[] = {
        {{"", After::close}, "сервер не ответил"},
        {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b", After::reply},
         "ответ сервера получен не полностью"},
        {{"HTTP/1.1 099 Low\r\nContent-Length: 0\r\n\r\n", After::reply}, "непонятный ответ сервера"},
        {{"HTTP/1.1 600 High\r\nContent-Length: 0\r\n\r\n", After::reply}, "непонятный ответ сервера"},
    };
    for (const Case& c : cases) {
        ScriptedServer server(c.script);
        platform::HttpsResult r = send_to(server);
        EXPECT_FALSE(r.ok) << c.failure;
        EXPECT_EQ(r.failure, c.failure);
    }
}

TEST(Https, ReplyTimeOutIsNoReply) {
    ScriptedServer server({"", After::stall});
    platform::HttpsResult r = send_to(server, "x=1", 500);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, "сервер не ответил");
}

TEST(Https, NothingListeningIsNoConnection) {
    std::uint16_t port;
    {
        platform::net_startup();
        platform::ListenResult l = platform::listen_loopback(1);
        port = static_cast<std::uint16_t>(platform::bound_port(l.socket));
    }  // closed again: nothing listens there now
    platform::HttpsResult r =
        platform::send_request({"127.0.0.1", port, false}, "POST", "/p", std::string("a"), 5'000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, "нет связи с сервером");
}
