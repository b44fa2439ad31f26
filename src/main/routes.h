// Which handler answers a request that has passed the guard.
#pragma once

#include <string_view>

#include "../platform/net.h"
#include "assets.h"
#include "host_state.h"
#include "http.h"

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

// The decision alone; `asset` is set when the path is in the table.
RouteKind decide_route(const AssetTable& table, std::string_view method, std::string_view path,
                       const Asset** asset);

// Sends the one response of a request through its handler.
void route(const platform::Socket& s, HostState& st, const Request& r);

}  // namespace brantelo
