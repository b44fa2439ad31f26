// The preferences store: prefs.txt in the per-user data folder, GET /prefs.js and POST /prefs.
#pragma once

#include "actions/action_state.h"
#include "actions/prefs_text.h"
#include "server/http.h"

namespace brantelo {

// From prefs.txt; the defaults when it is absent or unreadable.
Prefs load_prefs();

// Writes prefs.txt; the caller holds prefs_mutex. A failure leaves the settings of this run in force.
void save_prefs_locked(const Prefs& p);

Response handle_prefs_js(const Request& r, ActionState& st);
Response handle_prefs(const Request& r, ActionState& st);

}  // namespace brantelo
