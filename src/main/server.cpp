/*
 * Accepts loopback connections and serves each on a detached thread of its own, one request per
 * connection. The accepting thread counts a connection in active_connections before starting its
 * thread, and serve_connection takes it off at the end. Each thread holds a shared pointer to the
 * state.
 */
#include "server.h"

#include <thread>
#include <utility>

#include "../platform/timer.h"
#include "guard.h"
#include "http.h"
#include "routes.h"

namespace brantelo {

namespace {

constexpr int kHeadReceiveTimeoutMs = 10000;
constexpr int kSendTimeoutMs = 30000;
constexpr int kBusySendTimeoutMs = 2000;
constexpr int kAcceptRetryMs = 10;

}  // namespace

void serve_connection(std::shared_ptr<HostState> st, platform::Socket s) {
    platform::set_recv_timeout(s, kHeadReceiveTimeoutMs);
    platform::set_send_timeout(s, kSendTimeoutMs);
    platform::set_no_delay(s);
    HeadParse head = read_head(s);
    if (head.status != 0)
        send_text(s, head.status, "Неверный запрос");
    else if (guard(s, *st, head.request))
        route(s, *st, head.request);
    // Closed before the count drops, so a freed place means a finished connection.
    s.close();
    st->active_connections.fetch_sub(1);
}

void accept_loop(const std::shared_ptr<HostState>& st, const platform::Socket& listener) {
    for (;;) {
        platform::Socket s = platform::accept_connection(listener);
        if (!s.valid()) {
            // A lasting failure (no descriptors left, say) must not spin the main thread.
            platform::pause_ms(kAcceptRetryMs);
            continue;
        }
        if (!platform::peer_is_loopback(s)) continue;
        // fetch_add returns the count before this connection: 47 admits the 48th, while 48 is
        // refused and the addition undone.
        if (st->active_connections.fetch_add(1) >= kMaxConnections) {
            st->active_connections.fetch_sub(1);
            // Shorter than usual, because this reply is sent on the accepting thread and delays
            // new connections.
            platform::set_send_timeout(s, kBusySendTimeoutMs);
            send_text(s, 503, "Слишком много соединений");
            continue;
        }
        // A thread that cannot be started throws, which ends the process.
        std::thread(serve_connection, st, std::move(s)).detach();
    }
}

}  // namespace brantelo
