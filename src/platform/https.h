// One blocking outgoing HTTP(S) request to the maker's service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/outcome.h"

namespace brantelo::platform {

struct HttpsTarget {
    std::string host;
    std::uint16_t port = 443;
    bool secure = true;
};

struct HttpsReply {
    int status = 0;    // 100 to 599
    std::string body;  // at most the caller's limit
};

// Where the exchange stopped.
enum class HttpsFailure {
    setup_failed,      // the client library could not start the request
    no_connection,     // no connection, or the request could not be sent
    no_reply,          // sent, but no reply came (time-out, connection dropped)
    bad_reply,         // a reply without a usable status
    reply_incomplete,  // the reply's body ended early
    reply_too_large,   // the body is larger than the caller's limit
};

[[nodiscard]] Outcome<HttpsReply, HttpsFailure> send_request(const HttpsTarget& target,
                                                             const std::string& method,
                                                             const std::string& full_path,
                                                             const std::optional<std::string>& body,
                                                             int timeout_ms, std::size_t max_reply_bytes);

// The reply once the exchange is over: a status outside 100-599 is no usable status, a body past the
// limit is too large, a body shorter than its declared length is incomplete. Shared by both clients.
Outcome<HttpsReply, HttpsFailure> finished_reply(long status, std::string body, std::size_t max_reply_bytes,
                                                 std::optional<std::uint64_t> declared_length = std::nullopt);

}  // namespace brantelo::platform
