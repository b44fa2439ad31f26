// The application window: a Chromium-based browser in app mode on the launch URL, else the default browser.
#pragma once

#include <string>
#include <vector>

namespace brantelo {

// The browser's arguments, in order, for a profile folder and the launch URL.
std::vector<std::string> browser_arguments(const std::string& profile, const std::string& url);

// Returns once a window is starting; otherwise shows the fatal message and ends the process.
void open_window(const std::string& url);

}  // namespace brantelo
