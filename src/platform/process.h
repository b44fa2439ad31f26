// Process-level services: hardening, the fatal message, ending the run, starting programs, the shell.
#pragma once

#include <string>
#include <vector>

namespace brantelo::platform {

// Restricts library search and switches off system error dialogs where the OS has them.
void harden_process();

// Shows the fatal message (caption "Brantelo") and ends the process with exit code 1.
[[noreturn]] void fatal(const std::string& message_utf8);

// Flushes standard output and ends the process at once with the given code.
[[noreturn]] void exit_now(int code);

// Writes text to standard output and flushes it.
void write_stdout(const std::string& text);

// The command-line arguments as UTF-8, the program's own path first.
std::vector<std::string> command_line();

// Starts program with args (each passed as one argument), without waiting for it and without a shell.
[[nodiscard]] bool start_process(const std::string& program, const std::vector<std::string>& args);

// Browsers to try for the application window, in order of preference (full paths; may not exist).
std::vector<std::string> browser_candidates();

// Arguments the platform must add after the common browser arguments (e.g. --no-sandbox as root).
std::vector<std::string> extra_browser_args();

}  // namespace brantelo::platform
