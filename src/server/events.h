// The event stream that ties the run to its window, and the watchdog that ends the run without one.
#pragma once

#include <chrono>
#include <memory>

#include "platform/net.h"
#include "server/server_state.h"

namespace brantelo {

using Clock = std::chrono::steady_clock;

// GET "/events": pings every second until the window goes away.
void handle_events(const platform::Socket& s, ServerState& st);

// True when the run is over: no window within 180 s of the start, or none left for more than 6 s.
bool run_is_over(bool window_seen, unsigned open_streams, Clock::time_point now, Clock::time_point start,
                 Clock::time_point last_stream_end);

// Runs forever on its own thread; ends the process with exit code 0.
[[noreturn]] void run_watchdog(ServerState& st, Clock::time_point start);

}  // namespace brantelo
