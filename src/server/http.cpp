/*
 * Turns bytes from a socket into a Request and frames responses onto it. read_head collects bytes
 * until scan_head finds the blank line, then parse_head checks and splits them; body bytes that
 * arrived early stay in body_prefix. read_body and drain both count that prefix against the
 * declared length before they receive more. Readers report problems as a Refusal and send nothing
 * themselves. Each response announces "Connection: close", so a connection carries one request.
 */
#include "server/http.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/percent.h"
#include "base/text.h"
#include "server/limits.h"
#include "server/messages.h"

namespace brantelo {

namespace {

Refusal bad_request() { return {400, std::string(msg::kBadRequest)}; }

bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

// Space, control characters and DEL are never part of a target or a header name.
bool has_space_or_control(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b <= 32 || b == 127;
    });
}

}  // namespace

// All parsing works on views into head, but the Request gets its own strings and may outlive the
// buffer. The first violation ends the parse, so no partly filled Request is returned.
Outcome<Request> parse_head(std::string_view head) {
    const Refusal bad = bad_request();
    if (!valid_utf8(head)) return bad;
    std::vector<std::string_view> lines = split(head, "\r\n");

    std::vector<std::string_view> parts = split(lines[0], " ");
    if (parts.size() != 3) return bad;
    std::string_view method = parts[0], target = parts[1], version = parts[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return bad;
    // all_of is true for an empty range, so the empty method needs its own test.
    if (method.empty() || !std::all_of(method.begin(), method.end(), is_upper_letter)) return bad;
    if (target.empty() || target[0] != '/' || has_space_or_control(target)) return bad;

    Request r;
    r.method = std::string(method);
    // Only the first "?" splits: "/a?x=1?y" gives the path "/a" and the query "x=1?y". Both stay
    // percent-encoded here; query_param decodes a value when it is asked for.
    std::size_t q = target.find('?');
    r.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) r.query = std::string(target.substr(q + 1));

    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return bad;
        std::string_view name = line.substr(0, colon);
        // The name is tested before any trimming, so "Host : x" and continuation lines that begin
        // with a space are refused.
        if (name.empty() || has_space_or_control(name)) return bad;
        r.headers.push_back({ascii_lower(name), std::string(trim_unicode_space(line.substr(colon + 1)))});
    }
    return r;
}

std::optional<std::string> query_param(std::string_view query, std::string_view name) {
    for (std::string_view piece : split(query, "&")) {
        std::size_t eq = piece.find('=');
        std::string_view piece_name = piece.substr(0, eq);
        if (piece_name != name) continue;
        // A piece without "=" counts as present with an empty raw value.
        std::string_view raw = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
        std::optional<std::string> value = percent_decode(raw);
        // A bad value ends the search: a later piece of the same name is not tried in its place.
        // The UTF-8 check comes after decoding because escapes can produce any byte.
        if (!value || !valid_utf8(*value)) return std::nullopt;
        for (char32_t c : utf8_decode(*value))
            if (is_control(c)) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// Names are compared exactly, which works because parse_head stored them in lower case; lower_name
// must be lower case too. The view points into r.
std::optional<std::string_view> header_lookup(const Request& r, std::string_view lower_name) {
    std::optional<std::string_view> found;
    for (const Header& h : r.headers) {
        if (h.name != lower_name) continue;
        if (found) return std::nullopt;
        found = h.value;
    }
    return found;
}

std::optional<std::uint64_t> parse_content_length(std::string_view value) { return parse_u64(value, true); }

// Missing, repeated and unparsable lengths all come out as none. check_body answers that with 411,
// while drain takes it as nothing to read.
std::optional<std::uint64_t> declared_length(const Request& r) {
    std::optional<std::string_view> v = header_lookup(r, "content-length");
    if (!v) return std::nullopt;
    return parse_content_length(*v);
}

std::string_view reason_phrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 303:
            return "See Other";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Content";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

// Ends without the blank line, so callers can add lines of their own. handle_events uses this
// directly, because its stream has no length for response_head to declare.
std::string_view common_headers() {
    return "X-Content-Type-Options: nosniff\r\n"
           "Cache-Control: no-store\r\n"
           "Referrer-Policy: no-referrer\r\n"
           "X-Frame-Options: DENY\r\n"
           "Cross-Origin-Opener-Policy: same-origin\r\n"
           "Cross-Origin-Resource-Policy: same-origin\r\n"
           "Permissions-Policy: camera=(), microphone=(), geolocation=(), usb=(), serial=()\r\n"
           "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
           "img-src 'self' data:; connect-src 'self'; worker-src 'self'; font-src 'self'; "
           "base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
           "Connection: close\r\n";
}

// Each extra header line must bring its own CR LF, since the last one added here is the blank line
// that ends the head.
std::string response_head(int status, std::string_view content_type, std::string_view extra_headers,
                          std::size_t body_length) {
    std::string head;
    head.reserve(700 + extra_headers.size());
    head += "HTTP/1.1 ";
    head += std::to_string(status);
    head += ' ';
    head += reason_phrase(status);
    head += "\r\nContent-Type: ";
    head += content_type;
    head += "\r\nContent-Length: ";
    head += std::to_string(body_length);
    head += "\r\n";
    head += common_headers();
    head += extra_headers;
    head += "\r\n";
    return head;
}

void send_response(const platform::Socket& s, int status, std::string_view content_type,
                   std::string_view extra_headers, std::string_view body) {
    std::string head = response_head(status, content_type, extra_headers, body.size());
    (void)platform::send_all(s, head, body);  // a failed send has nobody to tell
    // Only the sending side is closed, so drain can still receive after the response has gone out.
    platform::shutdown_send(s);
}

Response text_response(int status, std::string_view body, std::string_view extra_headers) {
    // The last two members, file and owner, stay empty, which makes bytes() fall back to the body.
    return {status, std::string(kTextPlain), std::string(extra_headers), std::string(body), {}, {}};
}

Response json_response(int status, std::string body) {
    return {status, std::string(kJson), {}, std::move(body), {}, {}};
}

void send_response(const platform::Socket& s, const Response& r) {
    send_response(s, r.status, r.content_type, r.headers, r.bytes());
}

HeadScan scan_head(std::string_view buffered) {
    if (buffered.size() >= 4) {
        // The blank line is looked for before the buffer size is judged, because body bytes may
        // follow the head. With 16,000 bytes held and 4,096 more received, a blank line at 16,100
        // is still complete although the buffer holds 20,096.
        std::size_t k = buffered.find("\r\n\r\n");
        if (k != std::string_view::npos) {
            if (k > kMaxHeadBytes) return {HeadScanKind::too_large, 0};
            return {HeadScanKind::complete, k};
        }
    }
    if (buffered.size() > kMaxHeadBytes) return {HeadScanKind::too_large, 0};
    return {HeadScanKind::incomplete, 0};
}

Outcome<Request> read_head(const platform::Socket& s, std::chrono::steady_clock::time_point deadline) {
    std::string buf;
    buf.reserve(2048);
    for (;;) {
        // Each receive waits only until the deadline of the whole head: a client that sends a byte now
        // and then must not hold its place for longer.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // Rounding up turns a remainder of 0.3 ms into 1, so this is reached only once the
        // deadline has come, and the timeout set below is at least 1 ms.
        if (left <= 0) return Refusal{408, std::string(msg::kBadRequest)};
        platform::set_recv_timeout(s, static_cast<int>(left));
        std::size_t used = buf.size();
        // The buffer grows by a full receive first and is then cut back to what arrived, so
        // scan_head never sees the filler bytes.
        buf.resize(used + kHeadReceiveBytes);
        Outcome<std::size_t, platform::RecvFailure> got =
            platform::recv_some(s, buf.data() + used, kHeadReceiveBytes);
        if (!got) {
            buf.resize(used);
            const bool timed_out = got.failure() == platform::RecvFailure::failed;
            return Refusal{timed_out ? 408 : 400, std::string(msg::kBadRequest)};
        }
        buf.resize(used + *got);
        HeadScan scan = scan_head(buf);
        if (scan.kind == HeadScanKind::too_large) return Refusal{431, std::string(msg::kBadRequest)};
        if (scan.kind == HeadScanKind::complete) {
            Outcome<Request> parsed = parse_head(std::string_view(buf).substr(0, scan.head_len));
            // The 4 skips CR LF CR LF: with a head of 300 bytes the body starts at offset 304.
            if (parsed) parsed->body_prefix = buf.substr(scan.head_len + 4);
            return parsed;
        }
    }
}

Outcome<std::uint64_t> check_body(const Request& r, std::uint64_t limit) {
    // Bodies are framed by Content-Length alone, so any transfer-encoding is refused, even next to
    // a valid length.
    for (const Header& h : r.headers)
        if (h.name == "transfer-encoding") return bad_request();
    std::optional<std::uint64_t> length = declared_length(r);
    if (!length) return Refusal{411, std::string(msg::kNoLength)};
    // A length equal to the limit passes; 0 is refused together with lengths above it.
    if (*length == 0 || *length > limit) return Refusal{413, std::string(msg::kBodyTooLarge)};
    return *length;
}

Outcome<std::string> read_body(const platform::Socket& s, const Request& r, std::uint64_t limit) {
    Outcome<std::uint64_t> check = check_body(r, limit);
    if (!check) return check.failure();
    auto length = static_cast<std::size_t>(*check);
    // Bytes beyond the declared length are dropped.
    if (r.body_prefix.size() >= length) return r.body_prefix.substr(0, length);
    std::string body(length, '\0');
    std::copy(r.body_prefix.begin(), r.body_prefix.end(), body.begin());
    std::size_t have = r.body_prefix.size();
    platform::set_recv_timeout(s, kBodyReceiveTimeoutMs);
    // Each receive asks only for what is missing: with 10,000 declared and 3,000 in the prefix,
    // the first asks for at most 7,000. It therefore cannot write past the end of body.
    while (have < length) {
        Outcome<std::size_t, platform::RecvFailure> got =
            platform::recv_some(s, body.data() + have, length - have);
        if (!got) return Refusal{400, std::string(msg::kBodyIncomplete)};
        have += *got;
    }
    return body;
}

// Called after the response has been sent. What is read is thrown away, and a failed receive
// simply ends the work.
void drain(const platform::Socket& s, const Request& r) {
    std::uint64_t declared = declared_length(r).value_or(0);
    if (r.body_prefix.size() >= declared) return;
    auto start = std::chrono::steady_clock::now();
    platform::set_recv_timeout(s, kDrainReceiveTimeoutMs);
    // The early return above keeps this subtraction from wrapping below zero. At most 16,777,216
    // bytes are read, however much was declared.
    std::uint64_t left = std::min<std::uint64_t>(declared - r.body_prefix.size(), kDrainMostBytes);
    char piece[kDrainPieceBytes];
    // The total time is checked between receives, so the short receive timeout bounds how far the
    // last one can run past it.
    while (left > 0 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kDrainTotalMs)) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kDrainPieceBytes));
        Outcome<std::size_t, platform::RecvFailure> got = platform::recv_some(s, piece, want);
        if (!got) return;
        left -= *got;
    }
}

}  // namespace brantelo
