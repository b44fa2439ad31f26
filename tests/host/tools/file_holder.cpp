// A stand-in for a real-time virus scanner, for the Host tests under wine: it opens every new file whose
// name holds ".tmp-" in the folders it watches, as a scanner does, without delete sharing, and keeps it
// open for a while, so that moving or deleting that file fails for that time.
//
//   file_holder.exe HOLD_MS STOP_FILE FOLDER...
//
// Prints "ready" once it watches, then "held NAME" for each file it held (UTF-8), and ends when
// STOP_FILE exists.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

struct Held {
    HANDLE handle;
    ULONGLONG until;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: file_holder HOLD_MS STOP_FILE FOLDER...\n");
        return 2;
    }
    const ULONGLONG hold_ms = std::wcstoull(argv[1], nullptr, 10);
    const std::wstring stop = argv[2];
    const std::vector<std::wstring> folders(argv + 3, argv + argc);
    std::set<std::wstring> seen;
    std::vector<Held> held;
    std::printf("ready\n");
    std::fflush(stdout);
    while (GetFileAttributesW(stop.c_str()) == INVALID_FILE_ATTRIBUTES) {
        for (const std::wstring& folder : folders) {
            WIN32_FIND_DATAW fd{};
            HANDLE find = FindFirstFileW((folder + L"\\*.tmp-*").c_str(), &fd);
            if (find == INVALID_HANDLE_VALUE) continue;
            do {
                const std::wstring path = folder + L"\\" + fd.cFileName;
                if (seen.count(path)) continue;
                HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (h == INVALID_HANDLE_VALUE) continue;  // gone already, or not yet openable: tried again
                seen.insert(path);
                held.push_back({h, GetTickCount64() + hold_ms});
                std::printf("held %s\n", utf8(fd.cFileName).c_str());
                std::fflush(stdout);
            } while (FindNextFileW(find, &fd));
            FindClose(find);
        }
        const ULONGLONG now = GetTickCount64();
        for (auto it = held.begin(); it != held.end();) {
            if (now >= it->until) {
                CloseHandle(it->handle);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
        Sleep(0);
    }
    for (const Held& h : held) CloseHandle(h.handle);
    return 0;
}
