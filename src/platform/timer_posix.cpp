/*
 * Sleeps on the monotonic clock and, when a signal interrupts, sleeps on for the remainder.
 */
#include <time.h>

#include <cerrno>

#include "platform/timer.h"

namespace brantelo::platform {

void pause_ms(int ms) {
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

}  // namespace brantelo::platform
