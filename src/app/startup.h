// Start-up of the Host: from the command line to the accept loop.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brantelo {

struct Switches {
    bool no_window = false;
    bool no_updates = false;
};

// Every argument, the program's path included, is compared whole and case-sensitively.
Switches read_switches(const std::vector<std::string>& args);

// The whole run; never returns.
[[noreturn]] void run_host();

}  // namespace brantelo
