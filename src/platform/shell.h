// The desktop shell: opening URLs and files with their default program, showing a file in its folder.
#pragma once

#include <string>

namespace brantelo::platform {

// Hands a URL or a file path to the desktop's default opener, never through a command interpreter.
// True when the opener accepted it.
[[nodiscard]] bool shell_open(const std::string& target);

// Shows the file selected in the desktop's file manager. True when the file manager was started.
[[nodiscard]] bool show_in_folder(const std::string& path);

}  // namespace brantelo::platform
