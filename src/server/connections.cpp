#include "server/connections.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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
//
// A connection goes straight to one waiting thread, the one that went waiting last (its stack and data
// are the likeliest to be still in a cache), and only that thread is woken; it finds the connection in
// its own slot and need not contend for the lock with the others.
class ConnectionThreads {
public:
    ConnectionThreads(ServerState& st, const Responder& respond) : st_(st), respond_(respond) {
        waiting_.reserve(kMaxConnections);  // no allocation while the lock is held
    }

    // Hands an admitted connection to a waiting thread, starting one when none is free.
    void hand(platform::Socket s) {
        Waiter* woken = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!waiting_.empty()) {
                woken = waiting_.back();
                waiting_.pop_back();
                woken->connection = std::move(s);
            } else if (started_ < kMaxConnections) {
                // The admission counter caps the served connections at kMaxConnections, so this many
                // threads always suffice.
                ++started_;
                // A thread that cannot be started throws, which ends the process.
                std::thread([this, first = std::move(s)]() mutable {
                    serve_forever(std::move(first));
                }).detach();
            } else {
                // Every thread is still giving its last connection back (the place is free before the
                // thread is): the first of them to finish takes this one.
                queue_.push_back(std::move(s));
            }
        }
        if (woken) woken->ready.notify_one();  // a waiter lives as long as its thread, which never ends
    }

private:
    struct Waiter {
        std::condition_variable ready;
        platform::Socket connection;  // guarded by mutex_
    };

    [[noreturn]] void serve_forever(platform::Socket first) {
        serve_connection(st_, std::move(first), respond_);
        Waiter self;
        for (;;) {
            platform::Socket s;
            {
                std::unique_lock lock(mutex_);
                if (!queue_.empty()) {
                    s = std::move(queue_.front());
                    queue_.pop_front();
                } else {
                    waiting_.push_back(&self);
                    self.ready.wait(lock, [&self] { return self.connection.valid(); });
                    s = std::move(self.connection);
                }
            }
            serve_connection(st_, std::move(s), respond_);
        }
    }

    ServerState& st_;
    const Responder& respond_;
    std::mutex mutex_;
    std::vector<Waiter*> waiting_;        // guarded by mutex_, as are the rest: the last to wait is last
    std::deque<platform::Socket> queue_;  // connections that found no thread waiting nor one to start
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
