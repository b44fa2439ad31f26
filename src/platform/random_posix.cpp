/*
 * Fills a buffer from the kernel's random source, looping because a call may deliver fewer bytes
 * than asked.
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/random.h"

namespace brantelo::platform {

bool random_bytes(std::uint8_t* buf, std::size_t len) {
    std::size_t have = 0;
    while (have < len) {
        ssize_t got = getrandom(buf + have, len - have, 0);
        if (got < 0) {
            // An interrupted call delivered nothing, so have stays unchanged.
            if (errno == EINTR) continue;
            return false;
        }
        have += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace brantelo::platform
