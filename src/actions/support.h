// Support messages: GET /support tells the Page how long to wait; POST /support forwards one message to
// the maker's service, at most one per five minutes per computer.
#pragma once

#include "actions/action_state.h"
#include "base/outcome.h"
#include "server/http.h"
#include "server/server_state.h"

namespace brantelo {

Response handle_support_get(const Request& r, ActionState& st);

// The body has been read by the route (at most kMaxSupportBodyBytes).
Response handle_support_post(const Request& r, const ServerState& server, ActionState& st);

// The answer to a body the route could not read: the support form's JSON refusal, with the status of
// the body reader's.
Response support_body_refused(const Refusal& r);

}  // namespace brantelo
