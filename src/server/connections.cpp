#include "server/connections.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/timer.h"
#include "server/guard.h"
#include "server/http.h"
#include "server/limits.h"
#include "server/messages.h"

namespace brantelo {

namespace {

// The threads that serve connections: started when no waiting thread is free, at most one per admitted
// connection (kMaxConnections), and kept for the rest of the run. Setting a thread up and taking it
// down again for every connection costs more than the request itself under load.
class ConnectionThreads {
public:
    ConnectionThreads(ServerState& st, const Responder& respond) : st_(st), respond_(respond) {}

    // Hands an admitted connection to a waiting thread, starting one when none is free.
    void hand(platform::Socket s) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(s));
        // The admission counter caps the queued and served connections at kMaxConnections together, so
        // this many threads always suffice.
        if (queue_.size() > waiting_ && started_ < kMaxConnections) {
            ++started_;
            // A thread that cannot be started throws, which ends the process.
            std::thread([this] { serve_forever(); }).detach();
        } else {
            ready_.notify_one();
        }
    }

private:
    [[noreturn]] void serve_forever() {
        for (;;) {
            platform::Socket s;
            {
                std::unique_lock lock(mutex_);
                ++waiting_;
                ready_.wait(lock, [this] { return !queue_.empty(); });
                --waiting_;
                s = std::move(queue_.front());
                queue_.pop_front();
            }
            serve_connection(st_, std::move(s), respond_);
        }
    }

    ServerState& st_;
    const Responder& respond_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<platform::Socket> queue_;  // guarded by mutex_, as are the two counts
    unsigned waiting_ = 0;                // threads waiting for a connection
    unsigned started_ = 0;                // threads started in this run
};

}  // namespace

void serve_connection(ServerState& st, platform::Socket s, const Responder& respond) {
    platform::set_recv_timeout(s, kHeadReceiveTimeoutMs);
    platform::set_send_timeout(s, kSendTimeoutMs);
    platform::set_no_delay(s);
    Outcome<Request> head = read_head(s);
    if (!head)
        send_refusal(s, head.failure());
    else if (admit_request(s, st, *head))
        respond(s, *head);
    // The place is given back before the close: a client that has seen the connection end may connect
    // again at once and must find the place free.
    st.active_connections.fetch_sub(1);
    s.close();
}

void accept_loop(ServerState& st, const platform::Socket& listener, const Responder& respond) {
    ConnectionThreads threads(st, respond);  // lives as long as the process: the loop never returns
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
        threads.hand(std::move(s));
    }
}

}  // namespace brantelo
