// Which update is in force: the start-up scan of the update folders, POST /update and GET /version.
#pragma once

#include <memory>
#include <vector>

#include "actions/action_state.h"
#include "server/assets.h"
#include "server/http.h"
#include "server/server_state.h"

namespace brantelo {

struct StartupPage {
    std::shared_ptr<const PageData> page;
    std::vector<RefusedUpdate> refused;
};

// The built-in page, or the newest valid update laid over it.
StartupPage startup_page(bool no_updates);

Response handle_version(const Request& r, const ServerState& server, const ActionState& st);
// The body has been read by the route (at most kMaxUpdateBytes).
Response handle_update(const Request& r, ServerState& server);

}  // namespace brantelo
