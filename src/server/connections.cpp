#include "server/connections.h"

#include <algorithm>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

// The connections that are still reading their request heads. When every place is taken, a new
// connection takes the place of the one that has been reading its head the longest, if that one has been
// at it for more than a second: a browser sends its head at once, so the window's own requests are never
// the ones dropped, while local clients that send a head byte by byte cannot hold every place.
class HeadReaders {
public:
    struct Reader {
        const platform::Socket& socket;
        Clock::time_point start;
        bool replaced = false;  // guarded by the mutex: its place went to a newer connection
    };

    HeadReaders() { readers_.reserve(kMaxConnections); }  // no allocation while the lock is held

    void enter(Reader& r) {
        std::lock_guard lock(mutex_);
        readers_.push_back(&r);
    }

    // Ends the reading of the head; false when the place was given to another connection meanwhile.
    bool leave(Reader& r) {
        std::lock_guard lock(mutex_);
        if (r.replaced) return false;
        std::erase(readers_, &r);
        return true;
    }

    // Ends the head of the longest reader if it has been reading for long enough; true when its place
    // is free for another connection. The reader's thread then closes its connection without giving the
    // place back (the new connection holds it now).
    bool replace_oldest() {
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex_);
        auto oldest = std::min_element(readers_.begin(), readers_.end(),
                                       [](const Reader* a, const Reader* b) { return a->start < b->start; });
        if (oldest == readers_.end() ||
            now - (*oldest)->start <= std::chrono::milliseconds(kHeadReaderReplaceableMs))
            return false;
        Reader* r = *oldest;
        readers_.erase(oldest);
        r->replaced = true;
        // Its receive ends at once; the socket itself stays open until its own thread closes it.
        platform::abort_receive(r->socket);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<Reader*> readers_;  // guarded by mutex_; each lives on its connection thread's stack
};

// One request on one connection: the head, the guard, the response; then the connection is closed.
void serve_connection(ServerState& st, platform::Socket s, const Responder& respond, HeadReaders& readers) {
    const Clock::time_point start = Clock::now();
    platform::set_send_timeout(s, kSendTimeoutMs);
    platform::set_no_delay(s);
    HeadReaders::Reader reader{s, start};
    readers.enter(reader);
    Outcome<Request> head = read_head(s, start + std::chrono::milliseconds(kHeadDeadlineMs));
    if (!readers.leave(reader)) return;  // its place already serves a newer connection; s closes itself
    if (!head)
        send_refusal(s, head.failure());
    else if (admit_request(s, st, *head))
        respond(s, *head);
    // The place is given back before the close: a client that has seen the connection end may connect
    // again at once and must find the place free.
    st.active_connections.fetch_sub(1);
    s.close();
}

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

    HeadReaders head_readers;  // of the connections these threads serve

private:
    struct Waiter {
        std::condition_variable ready;
        platform::Socket connection;  // guarded by mutex_
    };

    [[noreturn]] void serve_forever(platform::Socket first) {
        serve_connection(st_, std::move(first), respond_, head_readers);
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
            serve_connection(st_, std::move(s), respond_, head_readers);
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
            if (threads.head_readers.replace_oldest()) {
                threads.hand(std::move(s));  // in the place of the one replaced, which stays counted
                continue;
            }
            platform::set_send_timeout(s, kBusySendTimeoutMs);
            send_text(s, 503, msg::kTooManyConnections);
            continue;
        }
        threads.hand(std::move(s));
    }
}

}  // namespace brantelo
