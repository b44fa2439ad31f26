#include <windows.h>
// ntsecapi.h maps RtlGenRandom to SystemFunction036 of advapi32.
#include <ntsecapi.h>

#include "platform/random.h"

namespace brantelo::platform {

bool random_bytes(std::uint8_t* buf, std::size_t len) {
    while (len > 0) {
        ULONG piece = len > 0x10000000 ? 0x10000000UL : static_cast<ULONG>(len);
        if (!RtlGenRandom(buf, piece)) return false;
        buf += piece;
        len -= piece;
    }
    return true;
}

}  // namespace brantelo::platform
