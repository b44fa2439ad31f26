#include <windows.h>
#include <exception>

#include <shellapi.h>

#include <cstdio>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/wide_win.h"

namespace brantelo::platform {

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::wstring quote_argument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

}  // namespace

void harden_process() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // A thread that cannot be started, or memory that runs out, ends the run without the runtime's
    // message box: the program has no window of its own to explain it in.
    std::set_terminate([] { TerminateProcess(GetCurrentProcess(), 3); });
}

void fatal(const std::string& message_utf8) {
    MessageBoxW(nullptr, to_wide(message_utf8).c_str(), L"Brantelo", MB_OK | MB_ICONERROR);
    exit_now(1);
}

void exit_now(int code) {
    std::fflush(stdout);
    // Not ExitProcess: its library detach code takes a lock that a connection thread killed mid-way may
    // hold, and the process would spin for ever. The launch address has been written already.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    for (;;) Sleep(INFINITE);  // TerminateProcess on the own process does not return
}

void write_stdout(const std::string& text) {
    // A program of the graphical subsystem has no console; the standard output is whatever handle the
    // starting program handed over (a pipe or a file), written to directly.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) {
        const char* p = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(out, p, static_cast<DWORD>(left), &written, nullptr) || written == 0) break;
            p += written;
            left -= written;
        }
        // No FlushFileBuffers: on a pipe it waits until the reader has taken everything.
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::vector<std::string> command_line() {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 0; i < count; ++i) args.push_back(to_utf8(argv[i]));
    LocalFree(argv);
    return args;
}

bool start_process(const std::string& program, const std::vector<std::string>& args) {
    std::wstring app = to_wide(program);
    std::wstring line = L"\"" + app + L"\"";
    for (const std::string& a : args) line += L" " + quote_argument(to_wide(a));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr,
                        nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

std::vector<std::string> browser_candidates() {
    std::vector<std::string> bases;
    for (const char* name : {"ProgramFiles(x86)", "ProgramFiles", "LocalAppData"})
        if (std::optional<std::string> v = env_var(name)) bases.push_back(*v);
    std::vector<std::string> out;
    for (const char* browser :
         {"Microsoft\\Edge\\Application\\msedge.exe", "Google\\Chrome\\Application\\chrome.exe"})
        for (const std::string& base : bases) out.push_back(join_path(base, browser));
    return out;
}

std::vector<std::string> extra_browser_args() { return {}; }

}  // namespace brantelo::platform
