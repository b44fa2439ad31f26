#include "server/connections.h"

#include <thread>
#include <utility>

#include "platform/timer.h"
#include "server/guard.h"
#include "server/http.h"
#include "server/limits.h"
#include "server/messages.h"

namespace brantelo {

void serve_connection(ServerState& st, platform::Socket s, const Responder& respond) {
    platform::set_recv_timeout(s, kHeadReceiveTimeoutMs);
    platform::set_send_timeout(s, kSendTimeoutMs);
    platform::set_no_delay(s);
    Outcome<Request> head = read_head(s);
    if (!head)
        send_refusal(s, head.failure());
    else if (admit_request(s, st, *head))
        respond(s, *head);
    s.close();
    st.active_connections.fetch_sub(1);
}

void accept_loop(ServerState& st, const platform::Socket& listener, const Responder& respond) {
    for (;;) {
        platform::Socket s = platform::accept_connection(listener);
        if (!s.valid()) {
            // A lasting failure (no descriptors left, say) must not spin the main thread.
            platform::pause_ms(kAcceptRetryMs);
            continue;
        }
        if (!platform::peer_is_loopback(s)) continue;
        if (st.active_connections.fetch_add(1) >= kMaxConnections) {
            st.active_connections.fetch_sub(1);
            platform::set_send_timeout(s, kBusySendTimeoutMs);
            send_text(s, 503, msg::kTooManyConnections);
            continue;
        }
        // A thread that cannot be started throws, which ends the process.
        std::thread(serve_connection, std::ref(st), std::move(s), std::cref(respond)).detach();
    }
}

}  // namespace brantelo
