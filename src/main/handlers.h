// The handlers the route table calls. Each sends exactly one response on the socket.
#pragma once

#include "../platform/net.h"
#include "host_state.h"
#include "http.h"

namespace brantelo {

// File services.
void handle_save(const platform::Socket& s, HostState& st, const Request& r);
void handle_open(const platform::Socket& s, HostState& st, const Request& r);

// Preferences.
void handle_prefs(const platform::Socket& s, HostState& st, const Request& r);
void handle_prefs_js(const platform::Socket& s, HostState& st, const Request& r);

// Updates.
void handle_update(const platform::Socket& s, HostState& st, const Request& r);
void handle_version(const platform::Socket& s, HostState& st, const Request& r);

// Support messages.
void handle_support_get(const platform::Socket& s, HostState& st, const Request& r);
void handle_support_post(const platform::Socket& s, HostState& st, const Request& r);

// Start-up pieces owned by the same features.
Prefs load_prefs();                      // from prefs.txt, defaults when absent
void save_prefs_locked(const Prefs& p);  // writes prefs.txt; the caller holds prefs_mutex

struct StartupPage {
    std::shared_ptr<const PageData> page;
    std::vector<RefusedUpdate> refused;
};
StartupPage startup_page(bool no_updates);  // built-in page, or the newest valid update laid over it

}  // namespace brantelo
