/*
 * Turns the query and body of a support message into a SupportRequest or a single refusal,
 * returning at the first check that fails. The text and file of the result are views into the
 * body, so the caller must keep the body alive and unchanged for as long as the result is used.
 */
#include "actions/support_request.h"

#include <optional>
#include <utility>

#include "actions/limits.h"
#include "actions/messages.h"
#include "base/text.h"
#include "server/http.h"

namespace brantelo {

namespace {

SupportRefusal refusal(int status, std::string_view code, std::string_view message,
                       std::optional<std::uint64_t> wait = std::nullopt) {
    return {status, std::string(code), std::string(message), wait};
}

}  // namespace

Outcome<SupportRequest, SupportRefusal> read_support_request(std::string_view query, std::string_view body,
                                                             std::uint64_t wait) {
    SupportRequest m;
    std::optional<std::string> kind = query_param(query, "kind");
    if (!kind || (*kind != "file" && *kind != "other")) return refusal(400, "bad_input", msg::kSupportNoKind);
    m.kind = std::move(*kind);

    std::optional<std::string> email = normalize_email(query_param(query, "email").value_or(""));
    if (!email) return refusal(400, "bad_email", msg::kSupportBadEmail);
    m.email = std::move(*email);

    m.lang = query_param(query, "lang").value_or("");

    // Comes after kind and address, so mistakes in those are reported even while the limit runs.
    if (wait > 0) return refusal(429, "too_often", too_often_message(wait), wait);

    std::optional<std::string> tlen_text = query_param(query, "tlen");
    std::optional<std::uint64_t> tlen = tlen_text ? parse_u64(*tlen_text, true) : std::nullopt;
    // The comparison with the body size must precede the split below, because substr throws when
    // its start lies past the end. With tlen 5 and a body of 12 bytes, text gets 5 and file 7.
    if (!tlen || *tlen < 1 || *tlen > kMaxSupportTextBytes || *tlen > body.size())
        return refusal(400, "bad_input", msg::kSupportNoText);
    m.text = body.substr(0, *tlen);
    if (!valid_utf8(m.text)) return refusal(400, "bad_input", msg::kSupportTextDamaged);

    m.file = body.substr(*tlen);
    if (m.file.size() > kMaxSupportFileBytes) return refusal(413, "too_large", msg::kSupportFileTooLarge);

    // Without attachment bytes the name parameter is not looked at.
    if (!m.file.empty()) {
        std::optional<std::string> cleaned = clean_attachment_name(query_param(query, "name").value_or(""));
        if (!cleaned) return refusal(400, "bad_file", msg::kSupportBadFile);
        m.name = std::move(*cleaned);
    }
    return m;
}

}  // namespace brantelo
