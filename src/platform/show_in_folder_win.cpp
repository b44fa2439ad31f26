// Showing a file in its folder on Windows: Explorer with the file selected.
#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/shell.h"
#include "platform/wide_win.h"

namespace brantelo::platform {

namespace {

std::wstring windows_folder() { return to_wide(env_var("SystemRoot").value_or("C:\\Windows")); }

}  // namespace

bool show_in_folder(const std::string& path) {
    std::wstring wpath = to_wide(path);
    if (wpath.empty()) return false;
    std::wstring program = windows_folder() + L"\\explorer.exe";
    // Explorer reads its switch itself, so the argument goes on the command line exactly as written:
    // the launcher's usual quoting would hide the path from "/select,".
    std::wstring command_line = L"\"" + program + L"\" /select,\"" + wpath + L"\"";

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

}  // namespace brantelo::platform
