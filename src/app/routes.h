// The route table: which handler answers a request that has passed the guard.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/host_state.h"
#include "base/outcome.h"
#include "platform/net.h"
#include "server/assets.h"
#include "server/http.h"

namespace brantelo {

// A handler answers from the request alone (its body already read when the row takes one); the route
// sends what it gives back.
using RouteHandler = Response (*)(const Request&, HostState&);

// The event stream keeps its connection and writes to it itself.
using RouteStream = void (*)(const platform::Socket&, HostState&);

// The answer to a body that could not be read, where a row answers in its own form.
using BodyRefusalHandler = Response (*)(const Refusal&);

// One row of the table. An action is a request that changes something; it passes the stricter check of
// its origin first.
struct Route {
    std::string_view method = {};  // "GET" or "POST"; empty for the rows that answer any method
    std::string_view path = {};    // empty for the rows that answer any path
    bool action = false;
    std::uint64_t body_limit = 0;   // bytes; a body is read for the handler only where this is set
    RouteHandler handle = nullptr;  // none for page files (served from the asset found) and the stream
    RouteStream stream = nullptr;   // the event stream only
    BodyRefusalHandler refuse_body = nullptr;  // none: the body reader's refusal as plain text
};

// Every request the Host answers, by method and path.
std::span<const Route> route_table();

// The rows for what the table does not list: a page file, a known path asked with another method (405
// naming the method that works), and an unknown path (404).
extern const Route kPageFileRoute;
extern const Route kAllowGetRoute;
extern const Route kAllowPostRoute;
extern const Route kNotFoundRoute;

// The row that answers a request; `asset` is set when the path is in the table.
const Route& decide_route(const AssetTable& table, std::string_view method, std::string_view path,
                          const Asset** asset);

// Sends the one response of a request: the row's checks, its body, its handler's answer.
void route(const platform::Socket& s, HostState& st, const Request& r);

}  // namespace brantelo
