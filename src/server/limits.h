// Every limit of the server in one place: sizes in bytes, times in milliseconds or seconds, counts. The
// unit is part of each name. The features' own limits are in actions/limits.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brantelo {

// Connections and request framing.
inline constexpr unsigned kMaxConnections = 48;
inline constexpr int kListenBacklog = 128;
inline constexpr std::size_t kMaxHeadBytes = 16'384;
inline constexpr std::size_t kHeadReceiveBytes = 4'096;
inline constexpr int kHeadDeadlineMs = 10'000;          // the whole head, from the connection's start
inline constexpr int kHeadReaderReplaceableMs = 1'000;  // when every place is taken, after this long
inline constexpr int kSendTimeoutMs = 30'000;
inline constexpr int kBusySendTimeoutMs = 2'000;
inline constexpr int kAcceptRetryMs = 10;
inline constexpr int kBodyReceiveTimeoutMs = 60'000;

// Draining the rest of a refused body.
inline constexpr int kDrainReceiveTimeoutMs = 300;
inline constexpr int kDrainTotalMs = 2'000;
inline constexpr std::uint64_t kDrainMostBytes = 16'777'216;
inline constexpr std::size_t kDrainPieceBytes = 16'384;

// The event stream and the end of the run.
inline constexpr int kPingIntervalMs = 1'000;
inline constexpr int kWatchdogTickMs = 500;
inline constexpr int kFirstWindowWaitSeconds = 180;
inline constexpr int kNoWindowGraceSeconds = 6;

// Temporary files that a killed write left behind are removed at start once this old.
inline constexpr std::int64_t kStaleTemporaryFileSeconds = 600;

}  // namespace brantelo
