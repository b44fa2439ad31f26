// Files and folders as the Host uses them. Paths are UTF-8 text.
#pragma once

#include <cstdint>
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

// True when a file of that name can be made in the folder as far as the system's length limits go: the
// name within the file system's name limit and, where the system has one, the full path within its path
// limit (MAX_PATH on Windows).
bool file_name_fits(const std::string& folder, const std::string& name);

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

[[nodiscard]] bool delete_file(const std::string& path);

// Replaces a file's whole content in one step: the bytes go to a temporary file in the same folder, are
// flushed to the disk, and that file then takes the old one's place. A reader sees the old content or the
// new, never a part; a crash leaves the old file. False when the file could not be replaced (the old one
// is then untouched and the temporary file removed).
[[nodiscard]] bool replace_file(const std::string& path, std::string_view bytes);

// The steps of replace_file that differ by system.
[[nodiscard]] bool flush_to_disk(const File& f);
[[nodiscard]] bool move_over(const std::string& from, const std::string& to);

// Reads a whole file; none when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

struct DirEntry {
    std::string name;        // for messages: UTF-8, invalid sequences replaced
    std::string exact_name;  // the name as the file system gives it, to open the file by
    bool regular = false;    // regular file, links followed
    std::uint64_t size = 0;  // as the listing reports it
};

// Lists a folder; none when it does not exist or cannot be listed.
std::optional<std::vector<DirEntry>> list_folder(const std::string& path);

}  // namespace brantelo::platform
