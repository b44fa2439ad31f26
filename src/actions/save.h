// Saving workbooks to the Downloads folder (POST /save) and opening the ones saved in this run (POST /open).
#pragma once

#include "actions/action_state.h"
#include "server/http.h"

namespace brantelo {

// The body has been read by the route (at most kMaxSaveBodyBytes).
Response handle_save(const Request& r, ActionState& st);
Response handle_open(const Request& r, ActionState& st);

}  // namespace brantelo
