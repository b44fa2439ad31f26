// Parsing the service address: https anywhere, plain http only for a service on this computer.
#include "actions/support_address.h"

#include "actions/limits.h"
#include "base/text.h"

namespace brantelo {

namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

// No colon or brackets, so an IPv6 literal is refused.
bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// No '%', '?' or '#', so a base path cannot carry escapes, a query or a fragment.
bool path_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '/' || c == '_' || c == '~';
}

}  // namespace

// Splits the text into scheme, host, port and path, and gives nothing at the first part that
// breaks a rule. After the https prefix, "Host:8443/api/" becomes host "host", port 8443 and
// base_path "/api"; without ":8443" the port stays 443.
std::optional<ServiceAddress> parse_service_address(std::string_view text) {
    std::string_view s = trim_unicode_space(text);
    ServiceAddress a;
    if (s.starts_with(kHttps)) {
        a.secure = true;
        a.port = 443;
        s.remove_prefix(kHttps.size());
    } else if (s.starts_with(kHttp)) {
        a.secure = false;
        a.port = 80;
        s.remove_prefix(kHttp.size());
    } else {
        return std::nullopt;
    }

    std::size_t slash = s.find('/');
    // With no slash, `slash` is npos and substr takes the whole rest as the authority.
    std::string_view authority = s.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view{} : s.substr(slash);

    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view host = authority;
    std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
        // The range is tested on the 64-bit value before narrowing; otherwise 65616 would turn
        // into port 80.
        std::optional<std::uint64_t> port = parse_u64(authority.substr(colon + 1), true);
        if (!port || *port < 1 || *port > 65535) return std::nullopt;
        a.port = static_cast<std::uint16_t>(*port);
        host = authority.substr(0, colon);
    }

    // Catches an empty host, as in ":8080", which the character loop would let through.
    if (host.empty() || host.size() > kMaxServiceHostBytes) return std::nullopt;
    for (char c : host)
        if (!host_char(c)) return std::nullopt;
    // The whole host must equal one of the two names, and before lower-casing, so "Localhost" is
    // refused over plain http.
    if (!a.secure && host != "127.0.0.1" && host != "localhost") return std::nullopt;
    a.host = ascii_lower(host);

    for (char c : path)
        if (!path_char(c)) return std::nullopt;
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // Either empty or starting with a slash and not ending in one: "/" becomes "" and "/api//"
    // becomes "/api".
    a.base_path = std::string(path);
    return a;
}

// The first line that is neither blank nor a '#' comment decides. If it does not parse, the result
// is none and later lines are not tried.
std::optional<ServiceAddress> default_service_address(std::string_view default_text) {
    while (std::optional<std::string_view> next = next_line(default_text, false)) {
        const std::string_view line = trim_unicode_space(*next);
        if (line.empty() || line.front() == '#') continue;
        return parse_service_address(line);
    }
    return std::nullopt;
}

// A setting with any visible text wins even when it is malformed: the result is then none, not the
// default, so a mistyped setting never sends messages to the default service. A blank or non-UTF-8
// setting counts as absent.
std::optional<ServiceAddress> service_address_from(const std::optional<std::string>& setting,
                                                   std::string_view default_text) {
    if (setting && valid_utf8(*setting) && !trim_unicode_space(*setting).empty())
        return parse_service_address(*setting);
    return default_service_address(default_text);
}

}  // namespace brantelo
