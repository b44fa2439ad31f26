// The one record that every thread of the Host shares: the server's part and the actions' part. Each
// part says beside its fields which lock guards them.
#pragma once

#include "actions/action_state.h"
#include "server/server_state.h"

namespace brantelo {

struct HostState {
    ServerState server;   // secrets, counters (atomic), the page (page_mutex), last stream end
    ActionState actions;  // refused updates (fixed), prefs (prefs_mutex), saved paths (saved_mutex)
};

}  // namespace brantelo
