// Starting programs on POSIX systems, shared by the process, shell and file-manager services: without a
// shell, each argument one argument, and every started program reaped so that no zombie is left.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace brantelo::platform {

// Which of the started program's standard streams go to /dev/null instead of the Host's own.
enum class StartedStreams { inherited, output_discarded, all_discarded };

// Starts argv[0] (found on PATH unless it holds a "/") with argv as its arguments; none when it could
// not be started.
std::optional<pid_t> spawn_program(const std::vector<std::string>& argv, StartedStreams streams);

// The program's end within `ms` milliseconds (true when it exited with 0), or none while it still runs.
std::optional<bool> exit_within(pid_t pid, int ms);

// Waits for the program's end; true when it exited with 0.
bool wait_for_exit(pid_t pid);

// Nothing waits for the program: a thread of its own collects its exit.
void reap_in_background(pid_t pid);

}  // namespace brantelo::platform
