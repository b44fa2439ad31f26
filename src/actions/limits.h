// Every limit of the features in one place: saving workbooks, updates, support messages. Sizes in bytes or
// code points, times in milliseconds or seconds, counts; the unit is part of each name. The server's own
// limits are in server/limits.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brantelo {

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
// The file types that may be attached, by the extension of the name in lower case.
inline constexpr std::array<std::string_view, 8> kAttachmentExtensions{"pdf", "htm",  "html", "png",
                                                                       "jpg", "jpeg", "xlsx", "txt"};
inline constexpr int kSupportTimeoutMs = 180'000;
inline constexpr std::size_t kMaxSupportReplyBytes = 65'536;
inline constexpr std::size_t kMaxAttachmentNameCodePoints = 120;
inline constexpr std::size_t kMaxServiceCodeBytes = 40;
inline constexpr std::size_t kMaxServiceMessageCodePoints = 300;
inline constexpr std::size_t kMaxServiceHostBytes = 253;

}  // namespace brantelo
