/*
 * Maps a request's method and path to a Route and runs it. decide_route consults the page's asset
 * table and then kRoutes, and otherwise yields one of the fixed 405 or 404 rows, so there is a row
 * for every request. route then serves a page file, hands the socket to a stream, or calls a
 * handler, preceded where the row asks for it by the action check and the reading of the body.
 */
#include "app/routes.h"

#include <array>
#include <memory>
#include <utility>

#include "actions/limits.h"
#include "actions/prefs.h"
#include "actions/save.h"
#include "actions/support.h"
#include "actions/update.h"
#include "server/events.h"
#include "server/guard.h"
#include "server/messages.h"

namespace brantelo {

namespace {

// A new route is one new row.
constexpr std::array<Route, 9> kRoutes{{
    {.method = "GET",
     .path = "/events",
     .stream = [](const platform::Socket& s, HostState& st) { handle_events(s, st.server); }},
    {.method = "GET",
     .path = "/version",
     .handle = [](const Request& r, HostState& st) { return handle_version(r, st.server, st.actions); }},
    {.method = "GET",
     .path = "/support",
     .handle = [](const Request& r, HostState& st) { return handle_support_get(r, st.actions); }},
    {.method = "GET",
     .path = "/prefs.js",
     .handle = [](const Request& r, HostState& st) { return handle_prefs_js(r, st.actions); }},
    {.method = "POST",
     .path = "/save",
     .action = true,
     .body_limit = kMaxSaveBodyBytes,
     .handle = [](const Request& r, HostState& st) { return handle_save(r, st.actions); }},
    {.method = "POST",
     .path = "/open",
     .action = true,
     .handle = [](const Request& r, HostState& st) { return handle_open(r, st.actions); }},
    {.method = "POST",
     .path = "/update",
     .action = true,
     .body_limit = kMaxUpdateBytes,
     .handle = [](const Request& r, HostState& st) { return handle_update(r, st.server); }},
    {.method = "POST",
     .path = "/prefs",
     .action = true,
     .handle = [](const Request& r, HostState& st) { return handle_prefs(r, st.actions); }},
    {.method = "POST",
     .path = "/support",
     .action = true,
     .body_limit = kMaxSupportBodyBytes,
     .handle = [](const Request& r, HostState& st) { return handle_support_post(r, st.server, st.actions); },
     .refuse_body = support_body_refused},
}};

bool path_listed_for(std::string_view method, std::string_view path) {
    for (const Route& row : kRoutes)
        if (row.method == method && row.path == path) return true;
    return false;
}

}  // namespace

// A marker without a handler: route() recognises it by its address and answers with the asset, so
// it must be passed on by reference and not copied.
const Route kPageFileRoute{.method = "GET"};
const Route kAllowGetRoute{.handle = [](const Request&, HostState&) {
    return text_response(405, msg::kMethodNotAllowed, "Allow: GET\r\n");
}};
const Route kAllowPostRoute{.handle = [](const Request&, HostState&) {
    return text_response(405, msg::kMethodNotAllowed, "Allow: POST\r\n");
}};
const Route kNotFoundRoute{
    .handle = [](const Request&, HostState&) { return text_response(404, msg::kNotFound); }};

std::span<const Route> route_table() { return kRoutes; }

const Route& decide_route(const AssetTable& table, std::string_view method, std::string_view path,
                          const Asset** asset) {
    // Looked up for every method, because a page file asked for with something other than GET
    // needs the 405 below. The caller may pass null for asset; otherwise it receives null when
    // there is no such file.
    const Asset* found = find_asset(table, path);
    if (asset) *asset = found;
    // The page's files come first: a file an update carries under a route's name is served as a file.
    if (method == "GET" && found) return kPageFileRoute;
    for (const Route& row : kRoutes)
        if (row.method == method && row.path == path) return row;
    // A known path asked with another method: 405 naming the method that works; POST wins for a path
    // listed with both.
    if (path_listed_for("POST", path)) return kAllowPostRoute;
    // POST /version ends here with "Allow: GET", while DELETE /support, listed under both methods,
    // was answered above with "Allow: POST".
    if (path_listed_for("GET", path) || found) return kAllowGetRoute;
    return kNotFoundRoute;
}

void route(const platform::Socket& s, HostState& st, const Request& r) {
    // Keeps the page, and the asset pointer into it, alive even if an update swaps the current
    // page meanwhile.
    std::shared_ptr<const PageData> page = st.server.current_page();
    const Asset* asset = nullptr;
    const Route& row = decide_route(page->assets, r.method, r.path, &asset);
    // The response holds the file's bytes itself, so the page may go before it is sent.
    if (&row == &kPageFileRoute) return send_response(s, asset_response(*asset));
    page.reset();  // long handlers must not keep an old page alive
    if (row.stream) return row.stream(s, st);
    // Done before the body is read, so a request that fails the check does not get its body loaded
    // into memory.
    if (row.action && !action_check(s, st.server, r)) return;
    if (row.body_limit == 0) return send_response(s, row.handle(r, st));

    Outcome<std::string> body = read_body(s, r, row.body_limit);
    if (!body) {
        const Refusal& refused = body.failure();
        // POST /support supplies its own reply for a refused body; the other rows use the common
        // one.
        return send_response(s, row.refuse_body ? row.refuse_body(refused) : refusal_response(refused));
    }
    // The request is const, so a copy carries the body, which is moved in to avoid duplicating a
    // large upload.
    Request with_body = r;
    with_body.body = std::move(*body);
    send_response(s, row.handle(with_body, st));
}

}  // namespace brantelo
