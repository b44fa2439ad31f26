#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/spawn_posix.h"

namespace brantelo::platform {

namespace {

bool is_executable_file(const std::string& path) {
    // A folder can carry the execute permission too, so being a regular file is checked as well.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

void harden_process() {}

void fatal(const std::string& message_utf8) {
    std::string line = "Brantelo: " + message_utf8 + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    exit_now(1);
}

void exit_now(int code) {
    // _Exit does not promise to flush stdio buffers, so pending output is written out first.
    std::fflush(stdout);
    std::_Exit(code);
}

void write_stdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::vector<std::string> command_line() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    // Arguments are separated by NUL bytes. An empty argument is kept, as two NULs in a row give a
    // piece of length 0; the final NUL adds nothing, because start then equals the size.
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

bool start_process(const std::string& program, const std::vector<std::string>& args) {
    // The program is a path (a browser found by browser_candidates), never a name looked up on PATH.
    if (program.find('/') == std::string::npos) return false;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::optional<pid_t> pid = spawn_program(argv, StartedStreams::inherited);
    if (!pid) return false;
    reap_in_background(*pid);
    return true;
}

std::vector<std::string> browser_candidates() {
    std::vector<std::string> found;
    std::optional<std::string> path = env_var("PATH");
    if (!path) return found;
    // Names form the outer loop, so preference between browsers outranks PATH order. Each name
    // contributes only its first match.
    for (const char* name : {"microsoft-edge", "google-chrome", "chromium", "chromium-browser"}) {
        std::size_t start = 0;
        for (;;) {
            std::size_t colon = path->find(':', start);
            std::string dir =
                path->substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            // Only absolute folders: an empty or relative PATH entry would name the current folder.
            if (!dir.empty() && dir[0] == '/') {
                std::string candidate = join_path(dir, name);
                if (is_executable_file(candidate)) {
                    found.push_back(candidate);
                    break;
                }
            }
            // No further colon means this was the last entry. For "/usr/bin:/bin" the first pass
            // takes 8 characters and start moves to 9.
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    return found;
}

std::vector<std::string> extra_browser_args() {
    // Chromium refuses to start as root with its sandbox.
    if (::geteuid() == 0) return {"--no-sandbox"};
    return {};
}

}  // namespace brantelo::platform
