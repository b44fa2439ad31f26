/*
 * Decides for each request whether it may reach the routes, and answers those that may not.
 * admit_request asks judge_request for a verdict and turns each verdict other than pass into a
 * response. The launch key is exchanged once for a session cookie, which later requests must
 * carry. Actions have a second gate, action_check, that reads the same ServerState but changes
 * nothing in it.
 */
#include "server/guard.h"

#include "base/text.h"
#include "server/messages.h"

namespace brantelo {

bool equal_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Differences are gathered with OR over the full length instead of returning at the first
    // mismatch; volatile keeps the compiler from cutting the loop short.
    volatile unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff = static_cast<unsigned char>(
            diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
    return diff == 0;
}

// The views point into the header values of r, so they must not outlive it. For "a=1; k=x=y" and
// the name "k" the result is "x=y": the space after the semicolon is trimmed and only the first
// "=" splits.
std::vector<std::string_view> find_cookies(const Request& r, std::string_view name) {
    std::vector<std::string_view> values;
    for (const Header& h : r.headers) {
        if (h.name != "cookie") continue;
        std::string_view rest = h.value;
        for (;;) {
            std::size_t semi = rest.find(';');
            std::string_view piece = trim_unicode_space(rest.substr(0, semi));
            std::size_t eq = piece.find('=');
            if (eq != std::string_view::npos && piece.substr(0, eq) == name)
                values.push_back(piece.substr(eq + 1));
            if (semi == std::string_view::npos) break;
            rest.remove_prefix(semi + 1);
        }
    }
    return values;
}

bool holds_session(const Request& r, std::string_view name, std::string_view token) {
    // Every cookie of the name is compared, also after a match: another page of 127.0.0.1 may have
    // planted one of the same name, which the browser sends first.
    bool found = false;
    // equal_secret stands left of the ||, so an earlier match cannot short-circuit it.
    for (std::string_view value : find_cookies(r, name)) found = equal_secret(value, token) || found;
    return found;
}

GuardVerdict judge_request(ServerState& st, const Request& r) {
    std::optional<std::string_view> host = header_lookup(r, "host");
    if (!host || *host != st.expected_host) return GuardVerdict::refused;

    // Searched by hand because header_lookup gives none for both a missing and a repeated header:
    // here a missing one is accepted and a repeated one is a bad request.
    const Header* fetch_site = nullptr;
    for (const Header& h : r.headers) {
        if (h.name != "sec-fetch-site") continue;
        if (fetch_site) return GuardVerdict::bad_request;
        fetch_site = &h;
    }
    if (fetch_site && fetch_site->value != "none" && fetch_site->value != "same-origin")
        return GuardVerdict::refused;

    if (r.method == "GET" && r.path == "/") {
        if (std::optional<std::string> key = query_param(r.query, "k")) {
            // The key is compared first, so a wrong key does not use up the launch. The atomic
            // exchange lets just one of two simultaneous requests with the right key win.
            if (equal_secret(*key, st.launch_key) && !st.launch_key_used.exchange(true))
                return GuardVerdict::launch_accepted;
            return GuardVerdict::stale_launch;
        }
    }

    if (!holds_session(r, st.cookie_name, st.session_token)) return GuardVerdict::no_session;
    return GuardVerdict::pass;
}

bool admit_request(const platform::Socket& s, ServerState& st, const Request& r) {
    switch (judge_request(st, r)) {
        case GuardVerdict::pass:
            return true;
        case GuardVerdict::refused:
            send_text(s, 403, msg::kRequestRefused);
            drain(s, r);
            return false;
        case GuardVerdict::bad_request:
            send_text(s, 400, msg::kBadRequest);
            return false;
        case GuardVerdict::launch_accepted:
            // The redirect to "/" drops the key from the address; the browser's next request is
            // then judged by its cookie.
            send_text(s, 303, {},
                      "Location: /\r\nSet-Cookie: " + st.cookie_name + "=" + st.session_token +
                          "; Path=/; HttpOnly; SameSite=Strict\r\n");
            return false;
        case GuardVerdict::stale_launch:
            send_response(s, 403, kTextHtml, {}, msg::kRefusalPage);
            return false;
        case GuardVerdict::no_session:
            send_response(s, 403, kTextHtml, {}, msg::kRefusalPage);
            drain(s, r);
            return false;
    }
    return false;
}

// Stricter than judge_request: Origin must be present exactly once, and a fetch site of "none" is
// not enough.
bool action_allowed(const ServerState& st, const Request& r) {
    std::optional<std::string_view> origin = header_lookup(r, "origin");
    if (!origin || *origin != st.expected_origin) return false;
    std::optional<std::string_view> fetch_site = header_lookup(r, "sec-fetch-site");
    return !fetch_site || *fetch_site == "same-origin";
}

bool action_check(const platform::Socket& s, const ServerState& st, const Request& r) {
    if (action_allowed(st, r)) return true;
    send_text(s, 403, msg::kRequestRefused);
    drain(s, r);
    return false;
}

}  // namespace brantelo
