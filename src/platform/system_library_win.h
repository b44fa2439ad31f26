// Functions of the system libraries that the loader does not always take from the system folder
// (bcrypt.dll, winhttp.dll, cryptbase.dll are no "known DLLs"). Linked as ordinary imports they would be
// resolved before the program can restrict the library search, so a library of the same name beside the
// program (in a Downloads folder, say) would be loaded. They are loaded at run time from the system folder
// alone, once, and stay loaded for the whole run.
#pragma once

#include <windows.h>

namespace brantelo::platform {

inline HMODULE system_library(const wchar_t* name) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The function of that name, or null. The detour through void (*)() is how a procedure address is given
// its real type.
template <class F>
F system_function(HMODULE library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

}  // namespace brantelo::platform
