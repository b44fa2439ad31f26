// Every limit of the Host in one place: sizes in bytes or code points, times in milliseconds or seconds,
// counts. The unit is part of each name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brantelo {

// Connections and request framing.
inline constexpr unsigned kMaxConnections = 48;
inline constexpr int kListenBacklog = 128;
inline constexpr std::size_t kMaxHeadBytes = 16'384;
inline constexpr std::size_t kHeadReceiveBytes = 4'096;
inline constexpr int kHeadReceiveTimeoutMs = 10'000;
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

// Saving workbooks.
inline constexpr std::uint64_t kMaxSaveBodyBytes = 67'108'864;
inline constexpr std::size_t kMaxBaseNameCodePoints = 120;
inline constexpr int kMaxNumberedVariants = 999;

// Updates.
inline constexpr std::size_t kMaxUpdateBytes = 16'777'216;
inline constexpr std::size_t kMaxUpdateNoteBytes = 4'000;
inline constexpr std::size_t kMaxUpdateFiles = 16;
inline constexpr std::size_t kMaxUpdateFileNameBytes = 48;
inline constexpr std::size_t kShownUpdateFileNameCodePoints = 48;
inline constexpr std::size_t kMaxUpdateFilesExamined = 64;

// Support messages.
inline constexpr std::uint64_t kSupportIntervalSeconds = 300;
inline constexpr std::uint64_t kMaxSupportBodyBytes = 10'502'144;
inline constexpr std::uint64_t kMaxSupportTextBytes = 16'384;
inline constexpr std::uint64_t kMaxSupportFileBytes = 10'485'760;
inline constexpr int kSupportTimeoutMs = 180'000;
inline constexpr std::size_t kMaxSupportReplyBytes = 65'536;
inline constexpr std::size_t kMaxAttachmentNameCodePoints = 120;
inline constexpr std::size_t kMaxServiceCodeBytes = 40;
inline constexpr std::size_t kMaxServiceMessageCodePoints = 300;
inline constexpr std::size_t kMaxServiceHostBytes = 253;

}  // namespace brantelo
