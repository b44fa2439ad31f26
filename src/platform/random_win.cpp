// The system's random source, RtlGenRandom (exported as SystemFunction036). advapi32.dll forwards it to
// cryptbase.dll, which is no "known DLL": imported, it would be looked for beside the program while the
// imports are bound, before the start-up hardening. It is loaded at run time from the system folder.
#include <windows.h>

#include "platform/random.h"
#include "platform/system_library_win.h"

namespace brantelo::platform {

namespace {

using GenRandom = BOOLEAN(WINAPI*)(PVOID buffer, ULONG length);

GenRandom gen_random() {
    static const GenRandom function = [] {
        // cryptbase.dll holds the function on Windows; where it does not exist, advapi32.dll has it.
        if (GenRandom f = system_function<GenRandom>(system_library(L"cryptbase.dll"), "SystemFunction036"))
            return f;
        return system_function<GenRandom>(system_library(L"advapi32.dll"), "SystemFunction036");
    }();
    return function;
}

}  // namespace

bool random_bytes(std::uint8_t* buf, std::size_t len) {
    const GenRandom generate = gen_random();
    if (!generate) return false;
    while (len > 0) {
        ULONG piece = len > 0x10000000 ? 0x10000000UL : static_cast<ULONG>(len);
        if (!generate(buf, piece)) return false;
        buf += piece;
        len -= piece;
    }
    return true;
}

}  // namespace brantelo::platform
