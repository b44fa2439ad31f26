// The one record that every thread of the Host shares.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>  // std::shared_lock
#include <string>
#include <utility>
#include <vector>

#include "../platform/rwlock.h"
#include "assets.h"

namespace brantelo {

struct Prefs {
    std::string theme;               // "", "light", "dark"
    std::string size = "m";          // "s", "m", "l", "xl"
    std::string lang;                // "", "ru", "en"
    std::string calc;                // "", "y", "t", "yt"
    std::uint64_t support_last = 0;  // seconds since 1970-01-01 UTC; 0 = never
};

struct RefusedUpdate {
    std::string file;
    std::string reason;
};

struct HostState {
    // Fixed after start-up.
    int port = 0;
    std::string host_value;
    std::string origin_value;
    std::string launch_key;
    std::string cookie_name;
    std::string session_token;
    std::vector<RefusedUpdate> refused;

    // Atomic.
    std::atomic<bool> launch_key_used{false};
    std::atomic<unsigned> active_connections{0};
    std::atomic<unsigned> open_streams{0};
    std::atomic<bool> window_seen{false};

    // Locked.
    mutable platform::RwLock page_mutex;
    std::shared_ptr<const PageData> page;

    std::mutex last_end_mutex;
    std::chrono::steady_clock::time_point last_stream_end;

    std::mutex prefs_mutex;
    Prefs prefs;

    std::mutex saved_mutex;
    std::set<std::string> saved_paths;

    std::shared_ptr<const PageData> current_page() const {
        std::shared_lock lock(page_mutex);
        return page;
    }
};

}  // namespace brantelo
