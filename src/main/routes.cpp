/*
 * Chooses a handler from the method and path, then runs it. The decision is a function of its own
 * that sends nothing; route acts on it with the page current at that moment. Assets, data requests
 * and error replies are answered straight away, while the five actions must first pass
 * action_check.
 */
#include "routes.h"

#include <array>
#include <memory>
#include <utility>

#include "events.h"
#include "guard.h"
#include "handlers.h"

namespace brantelo {

namespace {

// "/support" stands in both lists, so the method decides whether it is read or posted.
constexpr std::array<std::pair<std::string_view, RouteKind>, 4> kDataRequests{{
    {"/events", RouteKind::events},
    {"/version", RouteKind::version},
    {"/support", RouteKind::support_get},
    {"/prefs.js", RouteKind::prefs_js},
}};

constexpr std::array<std::pair<std::string_view, RouteKind>, 5> kActions{{
    {"/save", RouteKind::save},
    {"/open", RouteKind::open},
    {"/update", RouteKind::update},
    {"/prefs", RouteKind::prefs},
    {"/support", RouteKind::support_post},
}};

}  // namespace

RouteKind decide_route(const AssetTable& table, std::string_view method, std::string_view path,
                       const Asset** asset) {
    const Asset* found = find_asset(table, path);
    if (asset) *asset = found;
    if (method == "GET") {
        // Assets are tried first, so a table entry with the path of a data request would take its
        // place.
        if (found) return RouteKind::asset;
        for (const auto& [p, kind] : kDataRequests)
            if (p == path) return kind;
    } else if (method == "POST") {
        for (const auto& [p, kind] : kActions)
            if (p == path) return kind;
    }
    // Reached when the method and path did not match together. The path alone now separates 405
    // from 404: GET "/save" gives allow_post, POST "/version" gives allow_get.
    for (const auto& [p, kind] : kActions)
        if (p == path) return RouteKind::allow_post;
    if (path == "/events" || path == "/version" || path == "/prefs.js" || found) return RouteKind::allow_get;
    return RouteKind::not_found;
}

void route(const platform::Socket& s, HostState& st, const Request& r) {
    // This shared pointer keeps the asset table alive for the request, even if st.page is replaced
    // meanwhile.
    std::shared_ptr<const PageData> page = st.current_page();
    const Asset* asset = nullptr;
    RouteKind kind = decide_route(page->assets, r.method, r.path, &asset);
    // An asset reply keeps the page, because asset points into its table. For the other kinds
    // asset must not be read after this line.
    if (kind != RouteKind::asset) page.reset();  // long handlers must not keep an old page alive
    switch (kind) {
        case RouteKind::asset:
            serve_asset(s, *asset);
            return;
        case RouteKind::events:
            handle_events(s, st);
            return;
        case RouteKind::version:
            handle_version(s, st, r);
            return;
        case RouteKind::support_get:
            handle_support_get(s, st, r);
            return;
        case RouteKind::prefs_js:
            handle_prefs_js(s, st, r);
            return;
        case RouteKind::allow_get:
            send_text(s, 405, "Метод не разрешён", "Allow: GET\r\n");
            return;
        case RouteKind::allow_post:
            send_text(s, 405, "Метод не разрешён", "Allow: POST\r\n");
            return;
        case RouteKind::not_found:
            send_text(s, 404, "Не найдено");
            return;
        // Only the five actions leave this switch; the other kinds have returned.
        default:
            break;
    }
    // On false nothing more is sent from here and no action handler runs.
    if (!action_check(s, st, r)) return;
    switch (kind) {
        case RouteKind::save:
            handle_save(s, st, r);
            return;
        case RouteKind::open:
            handle_open(s, st, r);
            return;
        case RouteKind::update:
            handle_update(s, st, r);
            return;
        case RouteKind::prefs:
            handle_prefs(s, st, r);
            return;
        case RouteKind::support_post:
            handle_support_post(s, st, r);
            return;
        // Not reached: the first switch has already returned for the remaining kinds.
        default:
            return;
    }
}

}  // namespace brantelo
