// Fuzz target: a request head as it arrives. Finding its end, parsing it, the query, header and cookie
// lookups, the body-length checks and the guard's verdict, each held to its rule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "check.h"
#include "server/guard.h"
#include "server/http.h"
#include "server/limits.h"
#include "server/server_state.h"

using namespace brantelo;

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool has_space_or_control_byte(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b <= 32 || b == 127;
    });
}

// Valid UTF-8 without control characters: what every query lookup gives.
bool clean_text(std::string_view s) {
    if (!valid_utf8(s)) return false;
    for (char32_t c : utf8_decode(s))
        if (is_control(c)) return false;
    return true;
}

// A value whose white space at both ends was removed (empty counts).
bool trimmed(std::string_view s) { return trim_unicode_space(s).size() == s.size(); }

// White space trimming written out a second time, over the code points of valid UTF-8.
std::string reference_trim(std::string_view s) {
    std::u32string cps = utf8_decode(s);
    while (!cps.empty() && is_unicode_space(cps.back())) cps.pop_back();
    std::size_t start = 0;
    while (start < cps.size() && is_unicode_space(cps[start])) ++start;
    return utf8_encode(std::u32string_view(cps).substr(start));
}

int hex_value(char c) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::size_t at = digits.find(ascii_lower(std::string(1, c))[0]);
    return at == npos ? -1 : static_cast<int>(at);
}

// The query-parameter rule written out a second time: the first piece of that name decides.
std::optional<std::string> reference_query_param(std::string_view query, std::string_view name) {
    for (std::size_t start = 0;;) {
        const std::size_t amp = query.find('&', start);
        const std::string_view piece = query.substr(start, amp == npos ? npos : amp - start);
        const std::size_t eq = piece.find('=');
        if (piece.substr(0, eq) == name) {
            const std::string_view raw = eq == npos ? std::string_view{} : piece.substr(eq + 1);
            std::string value;
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] != '%') {
                    value += raw[i];
                    continue;
                }
                if (raw.size() - i < 3 || hex_value(raw[i + 1]) < 0 || hex_value(raw[i + 2]) < 0)
                    return std::nullopt;
                value += static_cast<char>(hex_value(raw[i + 1]) * 16 + hex_value(raw[i + 2]));
                i += 2;
            }
            if (!clean_text(value)) return std::nullopt;
            return value;
        }
        if (amp == npos) return std::nullopt;
        start = amp + 1;
    }
}

// The Content-Length rule written out a second time: optional "+", digits, below 2^64.
bool reference_length_ok(std::string_view v) {
    if (v.starts_with('+')) v.remove_prefix(1);
    if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    v.remove_prefix(std::min(v.find_first_not_of('0'), v.size()));
    constexpr std::string_view most = "18446744073709551615";
    return v.size() < most.size() || (v.size() == most.size() && v <= most);
}

// The cookie rule written out a second time: every value of the name, in arrival order.
std::vector<std::string_view> reference_cookies(const Request& r, std::string_view name) {
    std::vector<std::string_view> out;
    for (const Header& h : r.headers) {
        if (h.name != "cookie") continue;
        for (std::string_view piece : split(h.value, ";")) {
            piece = trim_unicode_space(piece);
            const std::size_t eq = piece.find('=');
            if (eq != npos && piece.substr(0, eq) == name) out.push_back(piece.substr(eq + 1));
        }
    }
    return out;
}

std::size_t count_headers(const Request& r, std::string_view name) {
    return static_cast<std::size_t>(
        std::count_if(r.headers.begin(), r.headers.end(), [&](const Header& h) { return h.name == name; }));
}

std::string request_line(const Request& r, bool with_question_mark, std::string_view version) {
    std::string line = r.method + " " + r.path;
    if (with_question_mark) line += "?" + r.query;
    return line + " " + std::string(version);
}

std::string serialise(const Request& r, bool with_question_mark, std::string_view version) {
    std::string head = request_line(r, with_question_mark, version);
    for (const Header& h : r.headers) head += "\r\n" + h.name + ": " + h.value;
    return head;
}

bool same_request(const Request& a, const Request& b) {
    if (a.method != b.method || a.path != b.path || a.query != b.query) return false;
    if (a.headers.size() != b.headers.size()) return false;
    for (std::size_t i = 0; i < a.headers.size(); ++i)
        if (a.headers[i].name != b.headers[i].name || a.headers[i].value != b.headers[i].value) return false;
    return true;
}

ServerState& guard_state() {
    static ServerState st;
    if (st.port == 0) {
        st.port = 50123;
        st.expected_host = "127.0.0.1:50123";
        st.expected_origin = "http://127.0.0.1:50123";
        st.launch_key = "5e1f0c4a9b2d7e3f8a6c1b0d4e2f9a7c";
        st.cookie_name = "qvrs_50123";
        st.session_token = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
    }
    return st;
}

void check_scan(std::string_view data) {
    const HeadScan scan = scan_head(data);
    const std::size_t end = data.find("\r\n\r\n");
    switch (scan.kind) {
        case HeadScanKind::complete:
            FUZZ_CHECK(end == scan.head_len && scan.head_len <= kMaxHeadBytes);
            break;
        case HeadScanKind::too_large:
            FUZZ_CHECK(end == npos ? data.size() > kMaxHeadBytes : end > kMaxHeadBytes);
            break;
        case HeadScanKind::incomplete:
            FUZZ_CHECK(end == npos && data.size() <= kMaxHeadBytes);
            break;
    }
}

void check_lookups(const Request& r) {
    // Query: the rule's second opinion, for the launch key, the names the actions use, and the first
    // name the query itself holds.
    const std::string_view own_name = std::string_view(r.query).substr(0, r.query.find_first_of("=&"));
    for (std::string_view name : {std::string_view("k"), std::string_view("name"), std::string_view("theme"),
                                  std::string_view(""), own_name}) {
        const std::optional<std::string> got = query_param(r.query, name);
        FUZZ_CHECK(got == reference_query_param(r.query, name));
        if (got) FUZZ_CHECK(clean_text(*got));
    }

    // Headers: present only when the name occurs once, and then that header's value.
    for (std::string_view name : {std::string_view("host"), std::string_view("origin")}) {
        const std::optional<std::string_view> got = header_lookup(r, name);
        FUZZ_CHECK(got.has_value() == (count_headers(r, name) == 1));
    }
    for (const Header& h : r.headers) {
        const std::optional<std::string_view> got = header_lookup(r, h.name);
        FUZZ_CHECK(got.has_value() == (count_headers(r, h.name) == 1));
        if (got) FUZZ_CHECK(*got == h.value && valid_utf8(*got) && trimmed(*got));
    }

    // Cookies: the session cookie's name and the first name a cookie header holds.
    std::string first_cookie_name = "qvrs_50123";
    for (const Header& h : r.headers)
        if (h.name == "cookie") {
            first_cookie_name =
                std::string(trim_unicode_space(h.value.substr(0, h.value.find_first_of("=;"))));
            break;
        }
    for (std::string_view name : {std::string_view("qvrs_50123"), std::string_view(first_cookie_name)}) {
        const std::vector<std::string_view> got = find_cookies(r, name);
        FUZZ_CHECK(got == reference_cookies(r, name));
        for (std::string_view value : got) {
            FUZZ_CHECK(valid_utf8(value) && value.find(';') == npos);
            FUZZ_CHECK(trim_unicode_space("x" + std::string(value)).size() ==
                       value.size() + 1);  // no space at the end
        }
    }

    // Body length: exactly one content-length header whose value parses, and the refusals in order.
    const std::size_t lengths = count_headers(r, "content-length");
    const std::optional<std::uint64_t> declared = declared_length(r);
    FUZZ_CHECK(declared.has_value() ==
               (lengths == 1 && reference_length_ok(*header_lookup(r, "content-length"))));
    constexpr std::uint64_t limit = 100;
    const Outcome<std::uint64_t> body = check_body(r, limit);
    if (count_headers(r, "transfer-encoding") > 0) {
        FUZZ_CHECK(!body && body.failure().status == 400);
    } else if (!declared) {
        FUZZ_CHECK(!body && body.failure().status == 411);
    } else if (*declared == 0 || *declared > limit) {
        FUZZ_CHECK(!body && body.failure().status == 413);
    } else {
        FUZZ_CHECK(body && *body == *declared);
    }
}

void check_guard(const Request& r) {
    ServerState& st = guard_state();
    st.launch_key_used = false;
    const GuardVerdict verdict = judge_request(st, r);
    const std::optional<std::string_view> host = header_lookup(r, "host");
    const std::vector<std::string_view> cookies = reference_cookies(r, st.cookie_name);
    const bool has_token =
        std::find(cookies.begin(), cookies.end(), std::string_view(st.session_token)) != cookies.end();
    const std::optional<std::string> key =
        r.method == "GET" && r.path == "/" ? query_param(r.query, "k") : std::nullopt;
    const std::size_t sites = count_headers(r, "sec-fetch-site");
    if (host != std::string_view(st.expected_host)) FUZZ_CHECK(verdict == GuardVerdict::refused);
    switch (verdict) {
        case GuardVerdict::pass:
            FUZZ_CHECK(host == std::string_view(st.expected_host) && sites <= 1 && !key);
            FUZZ_CHECK(has_token);
            break;
        case GuardVerdict::launch_accepted:
            FUZZ_CHECK(key == st.launch_key && sites <= 1);
            // The key is good once.
            FUZZ_CHECK(judge_request(st, r) == GuardVerdict::stale_launch);
            break;
        case GuardVerdict::stale_launch:
            FUZZ_CHECK(key && *key != st.launch_key);
            break;
        case GuardVerdict::bad_request:
            FUZZ_CHECK(sites > 1);
            break;
        case GuardVerdict::no_session:
            FUZZ_CHECK(!key && !has_token);
            break;
        case GuardVerdict::refused:
            break;
    }
    if (action_allowed(st, r)) {
        FUZZ_CHECK(header_lookup(r, "origin") == std::string_view(st.expected_origin));
        // A repeated fetch-site header counts as absent here; the guard, which every action passes
        // first, has already refused it.
        const std::optional<std::string_view> site = header_lookup(r, "sec-fetch-site");
        if (verdict == GuardVerdict::pass) FUZZ_CHECK(sites == 0 || site == std::string_view("same-origin"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    check_scan(data);
    // The same bytes over and over, past the largest head, for the size limit.
    if (!data.empty()) {
        std::string long_head(data);
        while (long_head.size() <= kMaxHeadBytes + 4) long_head += data;
        check_scan(long_head);
    }

    // The head as the reader hands it over: the bytes before the blank line, or all when there is none.
    const HeadScan scan = scan_head(data);
    const std::string_view head = scan.kind == HeadScanKind::complete ? data.substr(0, scan.head_len) : data;
    const Outcome<Request> parsed = parse_head(head);
    if (!parsed) {
        FUZZ_CHECK(parsed.failure().status == 400);
        return 0;
    }
    const Request& r = *parsed;
    FUZZ_CHECK(valid_utf8(head));

    // The request line: an upper-case method, a target without space or control bytes, and nothing lost.
    FUZZ_CHECK(!r.method.empty() &&
               std::all_of(r.method.begin(), r.method.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    FUZZ_CHECK(r.path.starts_with('/') && r.path.find('?') == npos);
    FUZZ_CHECK(!has_space_or_control_byte(r.path) && !has_space_or_control_byte(r.query));
    const std::string_view first_line = head.substr(0, head.find("\r\n"));
    const std::string_view version = first_line.substr(first_line.rfind(' ') + 1);
    FUZZ_CHECK(version == "HTTP/1.1" || version == "HTTP/1.0");
    const bool question_mark = first_line.find('?') != npos;
    FUZZ_CHECK(first_line == request_line(r, question_mark, version));

    // One header per further line, names lower-cased and clean, values trimmed.
    std::size_t lines = 1;
    for (std::size_t at = head.find("\r\n"); at != npos; at = head.find("\r\n", at + 2)) ++lines;
    FUZZ_CHECK(r.headers.size() == lines - 1);
    const std::vector<std::string_view> raw_lines = split(head, "\r\n");
    for (std::size_t i = 0; i < r.headers.size(); ++i) {
        const Header& h = r.headers[i];
        FUZZ_CHECK(!h.name.empty() && !has_space_or_control_byte(h.name) && h.name.find(':') == npos);
        FUZZ_CHECK(h.name == ascii_lower(h.name));
        FUZZ_CHECK(valid_utf8(h.value) && trimmed(h.value) && h.value.find("\r\n") == npos);
        // The value is the line's text after the first ":" without white space at its ends.
        const std::string_view raw = raw_lines[i + 1].substr(raw_lines[i + 1].find(':') + 1);
        FUZZ_CHECK(h.value == reference_trim(raw));
    }

    // Written out again, the request parses to the same request.
    const Outcome<Request> again = parse_head(serialise(r, question_mark, version));
    FUZZ_CHECK(again && same_request(*again, r));

    check_lookups(r);
    check_guard(r);
    return 0;
}
