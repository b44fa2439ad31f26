// Who may talk to the loopback server: the Host header, the fetch site, the one-time launch key that
// turns into the session cookie, and the stricter check of the actions.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/net.h"
#include "server/http.h"
#include "server/server_state.h"

namespace brantelo {

// Equal texts, compared in time that does not depend on where they differ (lengths are not secret).
bool equal_secret(std::string_view a, std::string_view b);

// The values of the cookie pieces named `name` over all cookie headers, in arrival order.
std::vector<std::string_view> find_cookies(const Request& r, std::string_view name);

// True when any cookie piece named `name` holds the token (each compared with equal_secret).
bool holds_session(const Request& r, std::string_view name, std::string_view token);

enum class GuardVerdict {
    pass,
    refused,          // 403 "Запрос отклонён", then the drain
    bad_request,      // 400 "Неверный запрос", no drain
    launch_accepted,  // 303 with the session cookie
    stale_launch,     // 403 refusal page, no drain
    no_session,       // 403 refusal page, then the drain
};

// Judges a request; marks the launch key used when it is accepted.
GuardVerdict judge_request(ServerState& st, const Request& r);

// Admits a request: judges it and sends the answer of a verdict other than pass. True when the request
// may go on to the routes.
bool admit_request(const platform::Socket& s, ServerState& st, const Request& r);

// Origin and fetch site of an action.
bool action_allowed(const ServerState& st, const Request& r);

// Applies action_allowed; on refusal sends 403 and drains. True when the action may run.
bool action_check(const platform::Socket& s, const ServerState& st, const Request& r);

}  // namespace brantelo
