#include "app/routes.h"

#include <array>
#include <memory>

#include "actions/prefs.h"
#include "actions/save.h"
#include "actions/support.h"
#include "actions/update.h"
#include "server/events.h"
#include "server/guard.h"
#include "server/messages.h"

namespace brantelo {

namespace {

// Every request the Host answers, by method and path. A new route is one new row.
constexpr std::array<Route, 9> kRoutes{{
    {"GET", "/events", RouteKind::events, false,
     [](const platform::Socket& s, const Request&, HostState& st) { handle_events(s, st.server); }},
    {"GET", "/version", RouteKind::version, false,
     [](const platform::Socket& s, const Request& r, HostState& st) {
         handle_version(s, r, st.server, st.actions);
     }},
    {"GET", "/support", RouteKind::support_get, false,
     [](const platform::Socket& s, const Request& r, HostState& st) {
         handle_support_get(s, r, st.actions);
     }},
    {"GET", "/prefs.js", RouteKind::prefs_js, false,
     [](const platform::Socket& s, const Request& r, HostState& st) { handle_prefs_js(s, r, st.actions); }},
    {"POST", "/save", RouteKind::save, true,
     [](const platform::Socket& s, const Request& r, HostState& st) { handle_save(s, r, st.actions); }},
    {"POST", "/open", RouteKind::open, true,
     [](const platform::Socket& s, const Request& r, HostState& st) { handle_open(s, r, st.actions); }},
    {"POST", "/update", RouteKind::update, true,
     [](const platform::Socket& s, const Request& r, HostState& st) { handle_update(s, r, st.server); }},
    {"POST", "/prefs", RouteKind::prefs, true,
     [](const platform::Socket& s, const Request& r, HostState& st) { handle_prefs(s, r, st.actions); }},
    {"POST", "/support", RouteKind::support_post, true,
     [](const platform::Socket& s, const Request& r, HostState& st) {
         handle_support_post(s, r, st.server, st.actions);
     }},
}};

// The rows that answer what the table does not list.
constexpr Route kAssetRoute{"GET", {}, RouteKind::asset, false, nullptr};
constexpr Route kAllowGet{
    {}, {}, RouteKind::allow_get, false, [](const platform::Socket& s, const Request&, HostState&) {
        send_text(s, 405, msg::kMethodNotAllowed, "Allow: GET\r\n");
    }};
constexpr Route kAllowPost{
    {}, {}, RouteKind::allow_post, false, [](const platform::Socket& s, const Request&, HostState&) {
        send_text(s, 405, msg::kMethodNotAllowed, "Allow: POST\r\n");
    }};
constexpr Route kNotFound{
    {}, {}, RouteKind::not_found, false, [](const platform::Socket& s, const Request&, HostState&) {
        send_text(s, 404, msg::kNotFound);
    }};

bool path_listed_for(std::string_view method, std::string_view path) {
    for (const Route& row : kRoutes)
        if (row.method == method && row.path == path) return true;
    return false;
}

}  // namespace

const Route& decide_route(const AssetTable& table, std::string_view method, std::string_view path,
                          const Asset** asset) {
    const Asset* found = find_asset(table, path);
    if (asset) *asset = found;
    // The page's files come first: a file an update carries under a route's name is served as a file.
    if (method == "GET" && found) return kAssetRoute;
    for (const Route& row : kRoutes)
        if (row.method == method && row.path == path) return row;
    // A known path asked with another method: 405 naming the method that works; POST wins for a path
    // listed with both.
    if (path_listed_for("POST", path)) return kAllowPost;
    if (path_listed_for("GET", path) || found) return kAllowGet;
    return kNotFound;
}

void route(const platform::Socket& s, HostState& st, const Request& r) {
    std::shared_ptr<const PageData> page = st.server.current_page();
    const Asset* asset = nullptr;
    const Route& row = decide_route(page->assets, r.method, r.path, &asset);
    if (row.kind == RouteKind::asset) return serve_asset(s, *asset);
    page.reset();  // long handlers must not keep an old page alive
    if (row.action && !action_check(s, st.server, r)) return;
    row.handle(s, r, st);
}

}  // namespace brantelo
