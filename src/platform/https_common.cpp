// What both HTTPS clients make of a finished exchange.
#include "platform/https.h"

#include <utility>

namespace brantelo::platform {

// The order decides which failure is named: a bad status wins over a body fault, and too large
// over incomplete. A body exactly at the limit passes, and without a declared length no shortage
// is noticed.
Outcome<HttpsReply, HttpsFailure> finished_reply(long status, std::string body, std::size_t max_reply_bytes,
                                                 std::optional<std::uint64_t> declared_length) {
    if (status < 100 || status > 599) return HttpsFailure::bad_reply;
    if (body.size() > max_reply_bytes) return HttpsFailure::reply_too_large;
    if (declared_length && body.size() < *declared_length) return HttpsFailure::reply_incomplete;
    return HttpsReply{static_cast<int>(status), std::move(body)};
}

}  // namespace brantelo::platform
