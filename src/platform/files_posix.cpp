/*
 * Carries out the file steps with POSIX and Linux calls, treating paths as plain bytes split at
 * '/'. replace_file and write_new_file chain its primitives: a temporary file is created
 * exclusively, written, flushed and closed, then moved over the old file or to a free name. Each
 * primitive reports failure through its result and leaves the temporary file for its caller to
 * remove. Folder lookups go from the most specific setting to a default below HOME. Reads, writes
 * and flushes interrupted by a signal are repeated rather than reported.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>  // renameat2
#include <cstdlib>

#include "base/text.h"
#include "platform/files.h"

namespace brantelo::platform {

namespace {

int fd_of(const File& f) { return static_cast<int>(f.handle()); }

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reading the first character needs no length check, because env_var never returns an empty
// string. A relative value counts as unset, so the caller goes on to its next source.
std::optional<std::string> absolute_env(const char* name) {
    std::optional<std::string> v = env_var(name);
    if (v && (*v)[0] == '/') return v;
    return std::nullopt;
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs: a quoted path, absolute or starting with "$HOME".
std::optional<std::string> user_dirs_download(const std::string& home) {
    std::optional<std::string> config = absolute_env("XDG_CONFIG_HOME");
    std::string file = join_path(config ? *config : join_path(home, ".config"), "user-dirs.dirs");
    std::optional<std::string> text = read_file(file);
    if (!text) return std::nullopt;
    std::size_t start = 0;
    while (start < text->size()) {
        // The last line may lack its newline: end then becomes the text's size, start moves past
        // it and the loop stops.
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string_view line = trim_unicode_space(std::string_view(*text).substr(start, end - start));
        start = end + 1;
        constexpr std::string_view key = "XDG_DOWNLOAD_DIR=\"";
        // The extra character keeps the key's own opening quote from passing as the closing one.
        // The key is 18 bytes, so a line needs at least 19; exactly 19 gives an empty value,
        // refused below.
        if (line.substr(0, key.size()) != key || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string_view value = line.substr(key.size(), line.size() - key.size() - 1);
        std::string path;
        // With home "/home/u", "$HOME/Files" becomes "/home/u/Files": the five bytes of "$HOME" go
        // and the slash stays.
        if (value.substr(0, 5) == "$HOME") {
            path = home + std::string(value.substr(5));
        } else if (!value.empty() && value[0] == '/') {
            path = std::string(value);
        } else {
            // The first line with the key decides. An empty or relative value ends the search, and
            // downloads_folder falls back to "Downloads" below HOME.
            return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> env_var(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::optional<std::string> program_folder() {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink adds no terminating null and cuts a long target without an error, so a count that
    // fills the buffer may be a partial path and is refused.
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
    buf.resize(static_cast<std::size_t>(n));
    std::size_t slash = buf.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    // For an executable directly in the root, such as "/app", the part before the slash is empty,
    // so "/" is returned instead.
    return slash == 0 ? std::string("/") : buf.substr(0, slash);
}

std::optional<std::string> user_data_folder() {
    if (std::optional<std::string> xdg = absolute_env("XDG_DATA_HOME")) return join_path(*xdg, "Quorvane");
    if (std::optional<std::string> home = env_var("HOME"))
        return join_path(join_path(*home, ".local/share"), "Quorvane");
    return std::nullopt;
}

Outcome<std::string, FolderFailure> downloads_folder() {
    // Linux paths are bytes: any folder can be named, UTF-8 or not.
    if (std::optional<std::string> xdg = absolute_env("XDG_DOWNLOAD_DIR")) return *xdg;
    std::optional<std::string> home = env_var("HOME");
    if (!home) return FolderFailure::not_found;
    if (std::optional<std::string> listed = user_dirs_download(*home)) return *listed;
    return join_path(*home, "Downloads");
}

bool file_name_fits(const std::string& folder, const std::string& name) {
    long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when the folder does not exist or has no fixed limit; NAME_MAX then stands
    // in. With a limit of 255 bytes the name may have 234, since the suffix takes 21. PATH_MAX
    // counts the terminating null, hence the strict comparison for the path.
    if (name_max <= 0) name_max = NAME_MAX;
    // The temporary name is the name and a suffix, beside it.
    return name.size() + kTemporarySuffixLength <= static_cast<std::size_t>(name_max) &&
           join_path(folder, name).size() + kTemporarySuffixLength < PATH_MAX;
}

bool path_fits(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The slash stays on the folder, so "/f" asks about "/" and not about an empty path.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (name_max <= 0) name_max = NAME_MAX;
    const std::size_t name = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    return name <= static_cast<std::size_t>(name_max) && path.size() < PATH_MAX;
}

std::string sibling_path(const std::string& path, const std::string& name) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

bool create_folders(const std::string& path) {
    if (path.empty()) return false;
    // The search starts at index 1 so that a leading slash is not taken for a folder of its own.
    // "/a/b" makes "/a", then "/a/b": at npos, substr yields the whole path and the loop ends
    // after it.
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        std::string prefix = path.substr(0, at);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (at == std::string::npos) break;
    }
    // EEXIST above is also what mkdir reports when a plain file has the name, so only this check
    // proves that the result is a folder.
    return is_folder(path);
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void File::close() {
    if (handle_ != invalid) {
        ::close(static_cast<int>(handle_));
        // Forgetting the descriptor makes a second close, such as the destructor's after an
        // explicit one, do nothing. The system reuses descriptor numbers, so closing twice could
        // close an unrelated file.
        handle_ = invalid;
    }
}

Outcome<File, CreateFailure> create_new_file(const std::string& path) {
    // O_EXCL makes the check and the creation one step and also refuses a symbolic link at the
    // name. O_CLOEXEC keeps the descriptor out of programs started later.
    int f = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (f < 0) return errno == EEXIST ? CreateFailure::exists : CreateFailure::failed;
    return File(f);
}

bool write_all(const File& f, const void* data, std::size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len > 0) {
        ssize_t n = ::write(fd_of(f), p, len);
        if (n < 0 && errno == EINTR) continue;
        // write may accept only part of the bytes, so the loop advances by what was taken. A
        // result of zero counts as failure, as repeating it might never end.
        if (n <= 0) return false;
        p += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

bool delete_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool flush_to_disk(const File& f) {
    while (::fsync(fd_of(f)) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool move_over(const std::string& from, const std::string& to) {
    // rename swaps the name in one step only within one file system, which holds here because the
    // temporary file lies in the target's folder.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

MoveResult move_to_new_name(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveResult::moved;
    if (errno == EEXIST) return MoveResult::exists;
    // EINVAL means that the file system does not know the flag, ENOSYS that the kernel lacks the
    // call. Only these two lead to the link below; other errors are final.
    if (errno != EINVAL && errno != ENOSYS) return MoveResult::failed;
    // A file system without the no-replace rename: a second link, which is never made over a file, then
    // the temporary name goes.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno == EEXIST ? MoveResult::exists : MoveResult::failed;
    (void)::unlink(from.c_str());
    // The content already has its final name here, so a failed unlink does not change the result.
    return MoveResult::moved;
}

std::optional<std::string> read_file(const std::string& path) {
    // Opened without waiting: a FIFO or a device under the name would otherwise block the open or the
    // reads for good. Only a regular file is read.
    int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (raw < 0) return std::nullopt;
    File f(raw);
    struct stat st {};
    // The check uses the open descriptor and not the path, so the file examined is the one that is
    // read even if the name changes meanwhile.
    if (::fstat(raw, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(raw, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // An error half-way drops what was gathered, so callers never take a part for the whole
        // file.
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

std::optional<std::vector<DirEntry>> list_folder(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return std::nullopt;
    struct Closer {
        DIR* d;
        ~Closer() { ::closedir(d); }
    } closer{dir};
    std::vector<DirEntry> out;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        DirEntry entry;
        struct stat st {};
        // stat follows links. When it fails, as for a dangling link or an entry just deleted, the
        // entry is still listed with regular false and size 0, and remove_stale_temporary_files
        // passes over it.
        if (::stat(join_path(path, name).c_str(), &st) == 0) {
            entry.regular = S_ISREG(st.st_mode);
            entry.size = static_cast<std::uint64_t>(st.st_size);
            entry.modified_seconds = static_cast<std::int64_t>(st.st_mtime);
        }
        entry.name = valid_utf8(name) ? name : utf8_encode(utf8_decode(name));
        entry.exact_name = name;
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace brantelo::platform
