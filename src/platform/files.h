// Files and folders as the Host uses them. Paths are UTF-8 text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace brantelo::platform {

// The value of an environment variable; none when it is unset or empty.
std::optional<std::string> env_var(const char* name);

// Joins a folder and a name with the platform's separator.
std::string join_path(const std::string& folder, const std::string& name);

// The folder of the running executable; none when it cannot be named as UTF-8 text.
std::optional<std::string> program_folder();

// The per-user data folder "Quorvane" (not created here).
std::optional<std::string> user_data_folder();

enum class FolderFailure {
    not_found,          // neither the system nor the profile names one
    not_representable,  // the system names one that cannot be written as UTF-8 text
};

// The user's Downloads folder (not created here).
Outcome<std::string, FolderFailure> downloads_folder();

// True when a new file of that name can be made in the folder, through its temporary file, as far as the
// system's length limits go: the name and its temporary name within the file system's name limit and,
// where the system has one, both full paths within its path limit (MAX_PATH on Windows). On Windows the
// full path is also at most 218 characters, the longest that Excel opens and saves.
bool file_name_fits(const std::string& folder, const std::string& name);

// A temporary name of this program: a name, ".tmp-" and 16 lower-case hexadecimal digits.
bool is_temporary_name(std::string_view name);
inline constexpr std::size_t kTemporarySuffixLength = 21;  // ".tmp-" and 16 digits, in bytes and in units

// Removes the program's own temporary files (is_temporary_name) that were last written more than
// `older_than_seconds` ago from the folder: what a write killed half-way left behind. Nothing else is
// touched; a file that cannot be removed stays.
void remove_stale_temporary_files(const std::string& folder, std::int64_t older_than_seconds);

// Creates the folder with all missing parents; true when it exists afterwards.
[[nodiscard]] bool create_folders(const std::string& path);

bool is_regular_file(const std::string& path);  // links followed

// A file handle that closes itself.
class File {
public:
    File() = default;
    explicit File(std::intptr_t h) : handle_(h) {}
    File(File&& o) noexcept : handle_(o.handle_) { o.handle_ = invalid; }
    File& operator=(File&& o) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }
    bool valid() const { return handle_ != invalid; }
    std::intptr_t handle() const { return handle_; }
    void close();
    static constexpr std::intptr_t invalid = -1;

private:
    std::intptr_t handle_ = invalid;
};

enum class CreateFailure { exists, failed };

// Creates a file for writing only when no file of that name exists (one atomic step).
Outcome<File, CreateFailure> create_new_file(const std::string& path);

// Writes all bytes; false on any failure.
[[nodiscard]] bool write_all(const File& f, const void* data, std::size_t len);

// Deletes a file. On Windows a file that another program holds for a moment (a virus scanner, the
// search indexer) is tried again for a few seconds, as are replace_file's and write_new_file's moves.
[[nodiscard]] bool delete_file(const std::string& path);

// Replaces a file's whole content in one step: the bytes go to a temporary file in the same folder, are
// flushed to the disk, and that file then takes the old one's place. A reader sees the old content or the
// new, never a part; a crash leaves the old file. False when the file could not be replaced (the old one
// is then untouched and the temporary file removed).
[[nodiscard]] bool replace_file(const std::string& path, std::string_view bytes);

enum class NewFileFailure {
    no_name,        // the candidates gave no name
    cannot_create,  // the temporary file could not be made, or not be given its name
    cannot_write,   // the bytes could not be written (nothing is left behind)
    all_taken,      // every candidate name was taken
};

// Writes the bytes as a new file in the folder that is never seen half written, under the first
// candidate name that is free (candidate(0), candidate(1), ... up to candidate(candidates - 1); none ends
// the search). The bytes go to a temporary file in the folder, are flushed to the disk, and that file
// then takes its name in one step that never replaces a file: a name taken meanwhile gives way to the
// next one. A crash leaves at most the temporary file. The full path of the file, or why not.
Outcome<std::string, NewFileFailure> write_new_file(
    const std::string& folder, std::string_view bytes, int candidates,
    const std::function<std::optional<std::string>(int)>& candidate);

// The steps of replace_file and write_new_file that differ by system.
// True when the system's length limits allow a file at the path (its name and the full path).
bool path_fits(const std::string& path);
// The path of another name in the folder of `path`.
std::string sibling_path(const std::string& path, const std::string& name);
[[nodiscard]] bool flush_to_disk(const File& f);
[[nodiscard]] bool move_over(const std::string& from, const std::string& to);
enum class MoveResult { moved, exists, failed };
// Gives the file `from` the name `to` only when no file has that name (one step of the file system).
[[nodiscard]] MoveResult move_to_new_name(const std::string& from, const std::string& to);

// Reads a whole file; none when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

struct DirEntry {
    std::string name;                   // for messages: UTF-8, invalid sequences replaced
    std::string exact_name;             // the name as the file system gives it, to open the file by
    bool regular = false;               // regular file, links followed
    std::uint64_t size = 0;             // as the listing reports it
    std::int64_t modified_seconds = 0;  // last written, seconds since 1970-01-01 UTC
};

// Lists a folder; none when it does not exist or cannot be listed.
std::optional<std::vector<DirEntry>> list_folder(const std::string& path);

}  // namespace brantelo::platform
