#include "platform/shell.h"
#include "platform/spawn_posix.h"

namespace brantelo::platform {

namespace {

constexpr int kOpenerVerdictMs = 5000;

}  // namespace

bool shell_open(const std::string& target) {
    std::optional<pid_t> pid = spawn_program({"xdg-open", target}, StartedStreams::output_discarded);
    if (!pid) return false;
    // xdg-open reports a missing handler at once; in its generic mode it keeps running for as long as
    // the program it started, so one still running after a while has been accepted.
    if (std::optional<bool> exited = exit_within(*pid, kOpenerVerdictMs)) return *exited;
    reap_in_background(*pid);
    return true;
}

}  // namespace brantelo::platform
