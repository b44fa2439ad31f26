// The pure pieces of support messages: the checks of what the Page sends, the form the service
// receives, and the reading of the service's refusal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brantelo {

inline constexpr std::string_view kSupportPath = "/api/v1/support";

// Seconds still to wait at `now` after a message at `last` (0 = never): 0 to 300.
std::uint64_t support_wait(std::uint64_t last, std::uint64_t now);

// The rate-limit time that makes the local limit end `service_wait` seconds after `now`.
std::uint64_t support_last_for_wait(std::uint64_t now, std::uint64_t service_wait);

// "С одного компьютера ... Подождите ещё N мин." for a remaining wait of 1 to 300 seconds.
std::string too_often_message(std::uint64_t wait);

// The reply address trimmed and lower-cased, or none when it is not acceptable.
std::optional<std::string> normalize_email(std::string_view raw);

// The attachment name as sent to the service, or none when that type of file may not be attached.
std::optional<std::string> clean_attachment_name(std::string_view raw);

// Form encoding of one value: letters, digits and "-._~" kept, every other byte as %XX.
std::string form_encode(std::string_view value);

// Base64 with the URL-safe alphabet, without padding.
std::string base64url(std::string_view bytes);

struct SupportMessage {
    std::string kind;
    std::string email;
    std::string lang;
    std::string ver;
    std::string text;
    std::string name;
    std::string_view file;  // attachment bytes, empty without one
};

// The seven form fields in their fixed order.
std::string support_form(const SupportMessage& m);

// A support message refused, as the Page receives it: {"error": code, "message": …, "wait": …}.
struct SupportRefusal {
    int status = 502;                   // the status of the local reply
    std::string code;                   // "bad_input", …; for the service's refusal its code, or "server"
    std::string message;                // the text to show
    std::optional<std::uint64_t> wait;  // seconds, capped at 300
};

// What a refusal of the service means for the Page.
SupportRefusal read_service_refusal(int service_status, std::string_view body);

}  // namespace brantelo
