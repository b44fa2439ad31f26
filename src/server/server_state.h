// What the server's threads share: the fixed secrets of the run, the counters, and the page in force.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>  // std::shared_lock
#include <string>

#include "platform/rwlock.h"
#include "server/assets.h"

namespace brantelo {

struct ServerState {
    // Fixed after start-up, read without a lock.
    int port = 0;
    std::string expected_host;    // "127.0.0.1:<port>"
    std::string expected_origin;  // "http://127.0.0.1:<port>"
    std::string launch_key;
    std::string cookie_name;
    std::string session_token;

    // Atomic, no lock.
    std::atomic<bool> launch_key_used{false};
    std::atomic<unsigned> active_connections{0};
    std::atomic<unsigned> open_streams{0};
    std::atomic<bool> window_seen{false};

    // Guarded by page_mutex: replaced as a whole, never changed in place.
    mutable platform::RwLock page_mutex;
    std::shared_ptr<const PageData> page;

    // Guarded by last_end_mutex.
    std::mutex last_end_mutex;
    std::chrono::steady_clock::time_point last_stream_end;

    std::shared_ptr<const PageData> current_page() const {
        std::shared_lock lock(page_mutex);
        return page;
    }
};

}  // namespace brantelo
