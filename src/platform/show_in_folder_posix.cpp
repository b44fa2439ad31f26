// Showing a file in its folder on a Linux desktop: the file manager's D-Bus interface when one answers,
// else the folder handed to xdg-open. Every program is started without a shell, each value one argument.
#include <string>
#include <vector>

#include "base/percent.h"
#include "platform/shell.h"
#include "platform/spawn_posix.h"

namespace brantelo::platform {

namespace {

std::string file_uri(const std::string& path) { return "file://" + percent_encode(path, "/"); }

// Runs a program found on PATH and waits for it, as the opener of files does; true when it ran and
// exited with 0. Its streams go to /dev/null so that nothing mixes with the Host's own standard output.
bool run_and_wait(const std::vector<std::string>& args) {
    std::optional<pid_t> pid = spawn_program(args, StartedStreams::all_discarded);
    return pid && wait_for_exit(*pid);
}

bool show_over_dbus(const std::string& uri) {
    // The URI is percent-encoded, so it holds no quote, backslash or comma that either tool would read.
    if (run_and_wait({"gdbus", "call", "--session", "--timeout", "5", "--dest",
                      "org.freedesktop.FileManager1", "--object-path", "/org/freedesktop/FileManager1",
                      "--method", "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", "''"}))
        return true;
    return run_and_wait({"dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
                         "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri, "string:"});
}

std::string parent_folder(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool show_in_folder(const std::string& path) {
    if (show_over_dbus(file_uri(path))) return true;
    return run_and_wait({"xdg-open", parent_folder(path)});
}

}  // namespace brantelo::platform
