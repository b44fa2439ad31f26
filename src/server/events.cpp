#include "server/events.h"

#include <mutex>
#include <string>

#include "platform/process.h"
#include "platform/timer.h"
#include "server/http.h"
#include "server/limits.h"

namespace brantelo {

namespace {

constexpr std::string_view kPing = ": ping\n\n";
constexpr auto kFirstWindowWait = std::chrono::seconds(kFirstWindowWaitSeconds);
constexpr auto kGrace = std::chrono::seconds(kNoWindowGraceSeconds);

}  // namespace

void handle_events(const platform::Socket& s, ServerState& st) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(kEventStream) + "\r\n";
    head += common_headers();
    head += "\r\n";
    if (!platform::send_all(s, head.data(), head.size())) return;

    // The counter goes up before the flag is set, so the watchdog never sees a window without a stream.
    st.open_streams.fetch_add(1);
    st.window_seen.store(true);
    while (platform::send_all(s, kPing.data(), kPing.size())) platform::pause_ms(kPingIntervalMs);

    // The end time is written before the counter goes down, so a count of 0 never meets an older time.
    Clock::time_point ended = Clock::now();
    {
        std::lock_guard lock(st.last_end_mutex);
        st.last_stream_end = ended;
    }
    st.open_streams.fetch_sub(1);
}

bool run_is_over(bool window_seen, unsigned open_streams, Clock::time_point now, Clock::time_point start,
                 Clock::time_point last_stream_end) {
    if (!window_seen) return now - start > kFirstWindowWait;
    return open_streams == 0 && now - last_stream_end > kGrace;
}

void run_watchdog(ServerState& st, Clock::time_point start) {
    for (;;) {
        platform::pause_ms(kWatchdogTickMs);
        bool seen = st.window_seen.load();
        // The counter is read before the end time: a stream that has decremented it has already
        // written its end time, so a count of 0 is never judged against an older time.
        unsigned open = st.open_streams.load();
        Clock::time_point last_end{};
        if (seen) {
            std::lock_guard lock(st.last_end_mutex);
            last_end = st.last_stream_end;
        }
        if (run_is_over(seen, open, Clock::now(), start, last_end)) platform::exit_now(0);
    }
}

}  // namespace brantelo
