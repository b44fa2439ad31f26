#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/shell.h"
#include "platform/wide_win.h"

namespace brantelo::platform {

bool shell_open(const std::string& target) {
    // The shell may hand the request to COM-based handlers.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring file = to_wide(target);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The calling thread is a connection thread: it runs no message loop, leaves COM right after this
    // call and goes on to serve other connections. A start through a DDE or delegate handler must
    // therefore be complete before the call returns, or it can be lost.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool started = ShellExecuteExW(&info) && reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
    if (SUCCEEDED(com)) CoUninitialize();
    return started;
}

}  // namespace brantelo::platform
