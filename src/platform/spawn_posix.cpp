#include "platform/spawn_posix.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/timer.h"

extern char** environ;

namespace brantelo::platform {

namespace {

constexpr int kPollMs = 50;

bool exited_with_zero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace

std::optional<pid_t> spawn_program(const std::vector<std::string>& args, StartedStreams streams) {
    if (args.empty()) return std::nullopt;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
    // What the programs print must not mix with the Host's own standard output.
    if (streams == StartedStreams::all_discarded)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (streams != StartedStreams::inherited)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (streams == StartedStreams::all_discarded)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    return pid;
}

std::optional<bool> exit_within(pid_t pid, int ms) {
    for (int waited_ms = 0; waited_ms < ms; waited_ms += kPollMs) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return exited_with_zero(status);
        if (done < 0 && errno != EINTR) return false;
        pause_ms(kPollMs);
    }
    return std::nullopt;
}

bool wait_for_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return exited_with_zero(status);
}

void reap_in_background(pid_t pid) {
    std::thread([pid] { (void)wait_for_exit(pid); }).detach();
}

}  // namespace brantelo::platform
