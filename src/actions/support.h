// Support messages: GET /support tells the Page how long to wait; POST /support forwards one message to
// the maker's service, at most one per five minutes per computer.
#pragma once

#include "actions/action_state.h"
#include "platform/net.h"
#include "server/http.h"
#include "server/server_state.h"

namespace brantelo {

void handle_support_get(const platform::Socket& s, const Request& r, ActionState& st);
void handle_support_post(const platform::Socket& s, const Request& r, const ServerState& server,
                         ActionState& st);

}  // namespace brantelo
