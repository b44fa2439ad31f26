#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/shell.h"
#include "platform/timer.h"

extern char** environ;

namespace brantelo::platform {

namespace {

constexpr int kOpenerVerdictMs = 5000;
constexpr int kPollMs = 50;

}  // namespace

bool shell_open(const std::string& target) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The opener's chatter must not mix with the program's own standard output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // xdg-open reports a missing handler at once; in its generic mode it keeps running for as long as
    // the program it started, so one still running after a while has been accepted.
    for (int waited_ms = 0; waited_ms < kOpenerVerdictMs; waited_ms += kPollMs) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        pause_ms(kPollMs);
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace brantelo::platform
