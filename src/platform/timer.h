// Pauses of the event stream and the watchdog.
#pragma once

namespace brantelo::platform {

// Waits ms milliseconds on a high-resolution timer, falling back to a plain sleep.
void pause_ms(int ms);

}  // namespace brantelo::platform
