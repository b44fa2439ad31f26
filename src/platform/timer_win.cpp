/*
 * Each pause creates, arms and waits for its own high-resolution timer; a failure at any of these
 * steps leads to Sleep for the full time.
 */
#include <windows.h>

#include "platform/timer.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace brantelo::platform {

namespace {

bool timer_pause(int ms) {
    HANDLE timer =
        CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer) return false;
    LARGE_INTEGER due;
    // A pause of 25 ms becomes -250000.
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;  // negative: relative, in units of 100 ns
    bool ok = SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
              WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
    // Reached whether or not the wait succeeded, so no handle is left open.
    CloseHandle(timer);
    return ok;
}

}  // namespace

void pause_ms(int ms) {
    if (!timer_pause(ms)) Sleep(static_cast<DWORD>(ms));
}

}  // namespace brantelo::platform
