/*
 * Carries out the same file steps with the wide-character Win32 calls. UTF-8 paths are converted
 * on the way in, and folder names are converted back strictly, so that no altered text names a
 * different folder. Deletes and moves run through one retry loop that waits while another program
 * holds the file and preserves the last error, from which the move to a new name tells a taken
 * name from a failure. Files are opened with full sharing, so other programs can still read, move
 * or delete them.
 */
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/files.h"
#include "platform/folders_win.h"
#include "platform/timer.h"
#include "platform/wide_win.h"

namespace brantelo::platform {

namespace {

// File keeps the HANDLE as an integer. File::invalid is -1, the same value as
// INVALID_HANDLE_VALUE, so valid() holds for both forms.
HANDLE handle_of(const File& f) { return reinterpret_cast<HANDLE>(f.handle()); }

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Accepts "C:\x" and "\\server\share" but not "C:x", which Windows resolves against the current
// folder of that drive.
bool is_absolute(const std::wstring& p) {
    return (p.size() >= 3 && p[1] == L':' && is_separator(p[2])) ||
           (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1]));
}

bool is_folder(const std::wstring& p) {
    DWORD a = GetFileAttributesW(p.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Where the first folder that may be created starts: after "C:\" or after "\\server\share\".
std::size_t root_length(const std::wstring& p) {
    if (p.size() >= 3 && p[1] == L':' && is_separator(p[2])) return 3;
    if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
        // In "\\srv\share\x" the separators after the server and the share are counted; the second
        // is at index 11, so the result is 12. Without a second one the whole text is the root and
        // nothing below it is left to create.
        std::size_t parts = 0, i = 2;
        for (; i < p.size(); ++i)
            if (is_separator(p[i]) && ++parts == 2) return i + 1;
        return p.size();
    }
    return 0;
}

// Opens without access rights, following links, to learn what the name finally refers to.
bool refers_to_regular_file(const std::wstring& p) {
    // The backup flag lets folders be opened as well, so that the attribute test below can tell
    // them apart.
    HANDLE h = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                   !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    return regular;
}

// Another program (a virus scanner, the search indexer, a sync tool) often opens a freshly written file
// for a moment without delete sharing; moving or deleting it then fails with one of these two errors.
bool held_by_another_program(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Runs the step until it succeeds, fails otherwise, or about five seconds of growing pauses have passed
// while another program held the file. The step's last error is kept for the caller.
template <typename Step>
bool retried_while_held(Step step) {
    constexpr int kMostWaitMs = 5'000;
    int waited = 0;
    // The pauses run 10, 20, 40, 80, 160, 320, 640 and then 1000 ms. After the fourth full second
    // 5270 ms have passed, the step is tried once more, and its failure is then final: twelve
    // tries at most.
    for (int pause = 10;; pause = pause < 500 ? pause * 2 : 1'000) {
        if (step()) return true;
        // Taken straight after the step, before any other call can overwrite it.
        const DWORD error = GetLastError();
        if (!held_by_another_program(error) || waited >= kMostWaitMs) {
            SetLastError(error);
            return false;
        }
        pause_ms(pause);
        waited += pause;
    }
}

std::int64_t unix_seconds(const FILETIME& t) {
    // FILETIME counts from 1601 in two 32-bit halves. 116,444,736,000,000,000 ticks are
    // 11,644,473,600 seconds, which gives 0, the start of 1970.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;  // units of 100 ns
    constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    return static_cast<std::int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

}  // namespace

std::optional<std::string> env_var(const char* name) {
    std::wstring wname = to_wide(name);
    // The size query counts the terminating null, while the second call's result does not: for
    // "abc" they return 4 and 3. An empty variable gives 1 and then 0, and so counts as unset.
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring value(n, L'\0');
    DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    // A result of n or more means that the value grew between the two calls, so the buffer does
    // not hold it.
    if (got == 0 || got >= n) return std::nullopt;
    value.resize(got);
    // A value that is not valid Unicode counts as not set: callers fall back to their defaults.
    return to_utf8_strict(value);
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + "\\" + name;
}

std::optional<std::string> program_folder() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::nullopt;
        // A path that does not fit is cut and the buffer's size returned, so only a smaller count
        // proves it whole. The buffer doubles from 260 units up to 33280, and the search ends if
        // even that is too small.
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        if (buf.size() > 32768) return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    return program_folder_from(buf);
}

// Keeps what precedes the last separator. "C:\app.exe" gives "C:", and join_path puts the
// separator back when a name is added.
std::optional<std::string> program_folder_from(std::wstring_view module_path) {
    std::size_t slash = module_path.find_last_of(L"\\/");
    if (slash == std::wstring_view::npos) return std::nullopt;
    // A folder name with an unpaired surrogate would silently become another folder.
    return to_utf8_strict(module_path.substr(0, slash));
}

std::optional<std::string> user_data_folder() {
    std::optional<std::string> local = env_var("LocalAppData");
    if (!local) return std::nullopt;
    return join_path(*local, "Quorvane");
}

Outcome<std::string, FolderFailure> downloads_folder() {
    wchar_t* known = nullptr;
    HRESULT hr = SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &known);
    // The text is copied before the system's buffer is freed. The buffer must be freed after a
    // failed call too, and CoTaskMemFree accepts null. An empty path sends downloads_from to the
    // profile.
    std::wstring path = SUCCEEDED(hr) && known ? std::wstring(known) : std::wstring();
    CoTaskMemFree(known);
    return downloads_from(path, env_var("USERPROFILE"));
}

Outcome<std::string, FolderFailure> downloads_from(std::wstring_view known,
                                                   const std::optional<std::string>& profile) {
    if (is_absolute(std::wstring(known))) {
        // Converted strictly: a lossy text would name another folder.
        if (std::optional<std::string> text = to_utf8_strict(known)) return *text;
        // No fallback to the profile here: the system did name a folder, and files put in another
        // one would not be where the user looks.
        return FolderFailure::not_representable;
    }
    if (!profile) return FolderFailure::not_found;
    return join_path(*profile, "Downloads");
}

bool file_name_fits(const std::string& folder, const std::string& name) {
    constexpr std::size_t kMaxExcelPathUnits = 218;  // Excel opens and saves no longer full path
    // A path within Excel's limit leaves room for the temporary name (the name and a suffix, beside it)
    // under both of the system's: 255 units of a name, and MAX_PATH with its terminating null.
    static_assert(kMaxExcelPathUnits + kTemporarySuffixLength < MAX_PATH);
    // Lengths are counted in UTF-16 units after conversion, not in UTF-8 bytes: "é" is two bytes
    // but one unit. At the limit, 218 units and the suffix's 21 make 239, below both 255 and 260.
    return to_wide(join_path(folder, name)).size() <= kMaxExcelPathUnits;
}

bool path_fits(const std::string& path) {
    constexpr std::size_t kMaxComponentUnits = 255;
    const std::wstring p = to_wide(path);
    const std::size_t separator = p.find_last_of(L"\\/");
    const std::size_t name = separator == std::wstring::npos ? p.size() : p.size() - separator - 1;
    // MAX_PATH is 260 with the terminating null, so the longest path accepted has 259 units.
    return name <= kMaxComponentUnits && p.size() < MAX_PATH;
}

std::string sibling_path(const std::string& path, const std::string& name) {
    // Searching the UTF-8 bytes is sound because the bytes of a multi-byte character are never
    // equal to an ASCII separator.
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? name : path.substr(0, separator + 1) + name;
}

bool create_folders(const std::string& path) {
    std::wstring p = to_wide(path);
    if (p.empty()) return false;
    // Running up to and including p.size() handles the last folder, which no separator follows.
    // For "C:\a\b" the start is 3, and the prefixes are "C:\a" at 4 and "C:\a\b" at 6.
    for (std::size_t i = root_length(p); i <= p.size(); ++i) {
        if (i < p.size() && !is_separator(p[i])) continue;
        std::wstring prefix = p.substr(0, i);
        // A doubled or trailing separator yields a prefix that ends in one and adds no folder.
        // Existing folders are skipped first, since creating one where the user has no write
        // access can fail with an access error instead of "already exists".
        if (prefix.empty() || is_separator(prefix.back()) || is_folder(prefix)) continue;
        // Another process may create the folder between the check and this call; that counts as
        // success.
        if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    // A plain file at the last name also reports "already exists", so the outcome is checked once
    // more.
    return is_folder(p);
}

bool is_regular_file(const std::string& path) { return refers_to_regular_file(to_wide(path)); }

void File::close() {
    if (handle_ != invalid) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
        // After this the destructor finds nothing to close, so a handle value that the system has
        // given out again is not closed by mistake.
        handle_ = invalid;
    }
}

Outcome<File, CreateFailure> create_new_file(const std::string& path) {
    // CREATE_NEW checks for the name and creates the file in one step, so two writers cannot both
    // get it.
    HANDLE h = CreateFileW(to_wide(path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? CreateFailure::exists
                                                                   : CreateFailure::failed;
    }
    return File(reinterpret_cast<std::intptr_t>(h));
}

bool write_all(const File& f, const void* data, std::size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len > 0) {
        // WriteFile takes a 32-bit count, so longer data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        DWORD piece = len > (1u << 30) ? (1u << 30) : static_cast<DWORD>(len);
        DWORD written = 0;
        if (!WriteFile(handle_of(f), p, piece, &written, nullptr) || written == 0) return false;
        p += written;
        len -= written;
    }
    return true;
}

bool delete_file(const std::string& path) {
    const std::wstring p = to_wide(path);
    return retried_while_held([&] { return DeleteFileW(p.c_str()) != 0; });
}

bool flush_to_disk(const File& f) { return FlushFileBuffers(handle_of(f)) != 0; }

bool move_over(const std::string& from, const std::string& to) {
    const std::wstring f = to_wide(from), t = to_wide(to);
    return retried_while_held([&] {
        // Write-through makes the call return only once the move has reached the disk. Both names
        // lie in one folder, so no copy between volumes is involved.
        return MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
}

MoveResult move_to_new_name(const std::string& from, const std::string& to) {
    const std::wstring f = to_wide(from), t = to_wide(to);
    // Without MOVEFILE_REPLACE_EXISTING the move never takes the place of a file.
    if (retried_while_held([&] { return MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_WRITE_THROUGH) != 0; }))
        return MoveResult::moved;
    // Still the move's own error, because retried_while_held restores it. A taken name is not one
    // of the errors waited on, so the next candidate is tried without a pause.
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MoveResult::exists
                                                                       : MoveResult::failed;
}

std::optional<std::string> read_file(const std::string& path) {
    HANDLE h = CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    // From here f owns the handle and closes it on every return; h is only used for the calls.
    File f(reinterpret_cast<std::intptr_t>(h));
    if (GetFileType(h) != FILE_TYPE_DISK) return std::nullopt;  // a pipe or a device: only files are read
    std::string out;
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) return std::nullopt;
        // For a file, a successful read of zero bytes marks the end.
        if (got == 0) return out;
        out.append(buf, got);
    }
}

std::optional<std::vector<DirEntry>> list_folder(const std::string& path) {
    std::wstring folder = to_wide(path);
    std::wstring pattern = folder + (folder.empty() || is_separator(folder.back()) ? L"*" : L"\\*");
    WIN32_FIND_DATAW fd{};
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    // A search handle must be closed with FindClose, not CloseHandle, so File cannot hold it.
    struct Closer {
        HANDLE h;
        ~Closer() { FindClose(h); }
    } closer{find};
    std::vector<DirEntry> out;
    do {
        std::wstring name = fd.cFileName;
        // In a do-while loop, continue goes to the condition, so the next entry is still fetched.
        if (name == L"." || name == L"..") continue;
        DirEntry e;
        e.name = to_utf8(name);
        e.exact_name = to_exact_utf8(name);
        // The attributes of a reparse point, such as a symbolic link, describe the link itself, so
        // its target is opened to learn what it is. Size and time below remain those of the
        // listing.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            e.regular = refers_to_regular_file(folder + L"\\" + name);
        else
            e.regular = !(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
        // The size comes in two 32-bit halves: a high part of 1 and a low part of 0 mean
        // 4,294,967,296 bytes. Widening before the shift keeps the high part from being lost.
        e.size = (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        e.modified_seconds = unix_seconds(fd.ftLastWriteTime);
        out.push_back(std::move(e));
    } while (FindNextFileW(find, &fd));
    return out;
}

}  // namespace brantelo::platform
