// Saving workbooks to the Downloads folder (POST /save) and opening the ones saved in this run (POST /open).
#pragma once

#include "actions/action_state.h"
#include "platform/net.h"
#include "server/http.h"

namespace brantelo {

void handle_save(const platform::Socket& s, const Request& r, ActionState& st);
void handle_open(const platform::Socket& s, const Request& r, ActionState& st);

}  // namespace brantelo
