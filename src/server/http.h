// HTTP/1.1 framing of the loopback server: request heads, responses, bodies, the drain.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"
#include "platform/net.h"
#include "server/content_types.h"

namespace brantelo {

struct Header {
    std::string name;   // ASCII letters lower-cased
    std::string value;  // white space trimmed
};

struct Request {
    std::string method;
    std::string path;
    std::string query;
    std::vector<Header> headers;
    std::string body_prefix;  // the bytes that came with the head
    std::string body;         // the whole body, for the routes that read one before their handler
};

// One response, as a handler gives it back and the route table sends it.
struct Response {
    int status = 200;
    std::string content_type{kTextPlain};
    std::string headers;  // extra header lines, each ending with CR LF
    std::string body;
    // A page file is sent where its bytes lie, never copied: the program's own data, or an update's,
    // which `owner` keeps alive until the response has gone.
    std::optional<std::string_view> file;
    std::shared_ptr<const std::string> owner;

    std::string_view bytes() const { return file ? *file : std::string_view(body); }
};

// A "text/plain; charset=utf-8" response.
Response text_response(int status, std::string_view body, std::string_view extra_headers = {});

// An "application/json; charset=utf-8" response.
Response json_response(int status, std::string body);

// A refusal as a plain-text response.
inline Response refusal_response(const Refusal& r) { return text_response(r.status, r.message); }

// Parses a head (the bytes before CR LF CR LF); a refusal with 400 when it is not well-formed.
Outcome<Request> parse_head(std::string_view head);

// Query-parameter lookup: first piece of that exact name; percent-decoded; none when missing, badly
// escaped, not UTF-8, or holding control characters.
std::optional<std::string> query_param(std::string_view query, std::string_view name);

// The first header of that name, or none when it is missing or repeated.
std::optional<std::string_view> header_lookup(const Request& r, std::string_view lower_name);

// The Content-Length value: optional "+", digits, below 2^64.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

// Status line phrase ("Error" for unknown codes).
std::string_view reason_phrase(int status);

// The common response headers, each line ending with CR LF.
std::string_view common_headers();

// Frames and sends one response, then shuts down the sending side. Send failures are ignored.
void send_response(const platform::Socket& s, int status, std::string_view content_type,
                   std::string_view extra_headers, std::string_view body);

// Frames and sends a handler's response, then shuts down the sending side.
void send_response(const platform::Socket& s, const Response& r);

// Shorthand for a "text/plain; charset=utf-8" response.
inline void send_text(const platform::Socket& s, int status, std::string_view body,
                      std::string_view extra_headers = {}) {
    send_response(s, status, kTextPlain, extra_headers, body);
}

// A refusal as a plain-text response.
inline void send_refusal(const platform::Socket& s, const Refusal& r) { send_text(s, r.status, r.message); }

// Reads exactly the declared body (limit in bytes), or a refusal the caller answers itself.
Outcome<std::string> read_body(const platform::Socket& s, const Request& r, std::uint64_t limit);

// Lets a browser still sending a body receive the refusal instead of a reset.
void drain(const platform::Socket& s, const Request& r);

// Where the head ends in the bytes received so far.
enum class HeadScanKind { incomplete, complete, too_large };
struct HeadScan {
    HeadScanKind kind = HeadScanKind::incomplete;
    std::size_t head_len = 0;  // bytes before CR LF CR LF when complete
};
HeadScan scan_head(std::string_view buffered);

// Reads and parses one request head from the socket: a well-formed request (with the bytes after the
// blank line as its body prefix), or a refusal with 400, 408 (also when the whole head has not come by
// the deadline) or 431.
Outcome<Request> read_head(const platform::Socket& s, std::chrono::steady_clock::time_point deadline);

// The declared body length of a request: exactly one content-length header that parses.
std::optional<std::uint64_t> declared_length(const Request& r);

// The checks of the body reader made before any byte is read: the length to read, or a refusal.
Outcome<std::uint64_t> check_body(const Request& r, std::uint64_t limit);

// The whole response head for a status, type, body length and extra lines.
std::string response_head(int status, std::string_view content_type, std::string_view extra_headers,
                          std::size_t body_length);

}  // namespace brantelo
