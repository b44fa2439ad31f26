#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/shell.h"
#include "platform/wide_win.h"

namespace brantelo::platform {

bool shell_open(const std::string& target) {
    // The shell may hand the request to COM-based handlers.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HINSTANCE r = ShellExecuteW(nullptr, L"open", to_wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (SUCCEEDED(com)) CoUninitialize();
    return reinterpret_cast<INT_PTR>(r) > 32;
}

}  // namespace brantelo::platform
