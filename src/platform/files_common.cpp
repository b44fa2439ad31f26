// The file code that is the same on every system.
#include "platform/files.h"

#include <array>
#include <atomic>
#include <cstdint>

#include "base/hex.h"
#include "platform/random.h"

namespace brantelo::platform {

namespace {

// A name beside the file that no other writer (of this run or another) picks.
std::string temporary_name(const std::string& path) {
    std::array<std::uint8_t, 8> bytes{};
    if (!random_bytes(bytes.data(), bytes.size())) {
        static std::atomic<std::uint64_t> counter{0};
        const std::uint64_t n = counter.fetch_add(1);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(n >> (8 * i));
    }
    return path + ".tmp-" + hex_of(bytes.data(), bytes.size());
}

}  // namespace

bool replace_file(const std::string& path, std::string_view bytes) {
    const std::string temporary = temporary_name(path);
    Outcome<File, CreateFailure> file = create_new_file(temporary);
    if (!file) return false;
    const bool written = write_all(*file, bytes.data(), bytes.size()) && flush_to_disk(*file);
    file->close();
    if (written && move_over(temporary, path)) return true;
    (void)delete_file(temporary);
    return false;
}

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        close();
        handle_ = o.handle_;
        o.handle_ = invalid;
    }
    return *this;
}

}  // namespace brantelo::platform
