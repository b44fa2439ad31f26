// The route table: which handler answers a request that has passed the guard.
#pragma once

#include <string_view>

#include "app/host_state.h"
#include "platform/net.h"
#include "server/assets.h"
#include "server/http.h"

namespace brantelo {

enum class RouteKind {
    asset,
    events,
    version,
    support_get,
    prefs_js,
    save,
    open,
    update,
    prefs,
    support_post,
    allow_get,   // 405 with "Allow: GET"
    allow_post,  // 405 with "Allow: POST"
    not_found,
};

using RouteHandler = void (*)(const platform::Socket&, const Request&, HostState&);

// One row of the table. An action is a request that changes something; it passes the stricter check of
// its origin first.
struct Route {
    std::string_view method;  // "GET" or "POST"; empty for the rows that answer any method
    std::string_view path;    // empty for the rows that answer any path
    RouteKind kind;
    bool action;
    RouteHandler handle;  // none for page files, which are served from the asset found
};

// The row that answers a request; `asset` is set when the path is in the table.
const Route& decide_route(const AssetTable& table, std::string_view method, std::string_view path,
                          const Asset** asset);

// Sends the one response of a request through its handler.
void route(const platform::Socket& s, HostState& st, const Request& r);

}  // namespace brantelo
