// What the actions share between requests: the preferences, the files saved in this run, and the update
// files refused at start-up.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "actions/prefs_text.h"

namespace brantelo {

struct RefusedUpdate {
    std::string file;
    std::string reason;
};

struct ActionState {
    // Fixed after start-up, read without a lock.
    std::vector<RefusedUpdate> refused;

    // Guarded by prefs_mutex, which also covers writing prefs.txt.
    std::mutex prefs_mutex;
    Prefs prefs;

    // Guarded by saved_mutex.
    std::mutex saved_mutex;
    std::set<std::string> saved_paths;
};

}  // namespace brantelo
