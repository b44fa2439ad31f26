// The file code that is the same on every system.
#include "platform/files.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "base/hex.h"
#include "platform/random.h"

namespace brantelo::platform {

namespace {

// A name beside the file that no other writer (of this run or another) picks: the file's name and a
// suffix, or, where that would be too long for the system (a deep folder, a long name), one short name
// with the suffix, so that the temporary file can be made wherever the file itself fits longer than it.
std::string temporary_name(const std::string& path) {
    std::array<std::uint8_t, 8> bytes{};
    if (!random_bytes(bytes.data(), bytes.size())) {
        static std::atomic<std::uint64_t> counter{0};
        const std::uint64_t n = counter.fetch_add(1);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(n >> (8 * i));
    }
    const std::string suffix = ".tmp-" + hex_of(bytes.data(), bytes.size());
    if (path_fits(path + suffix)) return path + suffix;
    return sibling_path(path, "q" + suffix);
}

}  // namespace

bool is_temporary_name(std::string_view name) {
    if (name.size() <= kTemporarySuffixLength) return false;
    const std::string_view suffix = name.substr(name.size() - kTemporarySuffixLength);
    if (!suffix.starts_with(".tmp-")) return false;
    for (char c : suffix.substr(5))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void remove_stale_temporary_files(const std::string& folder, std::int64_t older_than_seconds) {
    std::optional<std::vector<DirEntry>> entries = list_folder(folder);
    if (!entries) return;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (const DirEntry& e : *entries) {
        if (!e.regular || !is_temporary_name(e.exact_name)) continue;
        if (now - e.modified_seconds <= older_than_seconds) continue;  // perhaps still being written
        (void)delete_file(join_path(folder, e.exact_name));
    }
}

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

Outcome<std::string, NewFileFailure> write_new_file(
    const std::string& folder, std::string_view bytes, int candidates,
    const std::function<std::optional<std::string>(int)>& candidate) {
    std::optional<std::string> first = candidate(0);
    if (!first) return NewFileFailure::no_name;
    const std::string temporary = temporary_name(join_path(folder, *first));
    Outcome<File, CreateFailure> file = create_new_file(temporary);
    if (!file) return NewFileFailure::cannot_create;
    const bool written = write_all(*file, bytes.data(), bytes.size()) && flush_to_disk(*file);
    file->close();
    if (!written) {
        (void)delete_file(temporary);  // what is left of it is of no use
        return NewFileFailure::cannot_write;
    }
    for (int n = 0; n < candidates; ++n) {
        std::optional<std::string> name = n == 0 ? first : candidate(n);
        if (!name) {
            (void)delete_file(temporary);
            return NewFileFailure::no_name;
        }
        const std::string path = join_path(folder, *name);
        switch (move_to_new_name(temporary, path)) {
            case MoveResult::moved:
                return path;
            case MoveResult::exists:
                continue;
            case MoveResult::failed:
                (void)delete_file(temporary);
                return NewFileFailure::cannot_create;
        }
    }
    (void)delete_file(temporary);
    return NewFileFailure::all_taken;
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
