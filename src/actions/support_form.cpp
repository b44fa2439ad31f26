// Support messages: checks, the form for the service, and the service's refusal.
#include "actions/support_form.h"

#include "actions/limits.h"
#include "actions/messages.h"
#include "base/percent.h"
#include "base/text.h"

namespace brantelo {

namespace {

constexpr char32_t kKelvinSign = 0x212A;  // the one non-ASCII character whose lower case is ASCII ("k")

bool allowed_extension(std::string_view ext) {
    for (std::string_view e : kAttachmentExtensions)
        if (ext == e) return true;
    return false;
}

// Limits what is accepted as a code from the service's reply. When this fails,
// read_service_refusal uses "server" instead.
bool code_text(std::string_view s) {
    if (s.size() > kMaxServiceCodeBytes) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
    return true;
}

}  // namespace

std::uint64_t support_wait(std::uint64_t last, std::uint64_t now) {
    if (last == 0) return 0;
    // A last time ahead of the clock counts as no time passed, which gives the full interval
    // instead of an unsigned wrap. With last 1000 and now 1100, 100 seconds have passed and 200 of
    // the 300 remain.
    std::uint64_t passed = now > last ? now - last : 0;
    return passed >= kSupportIntervalSeconds ? 0 : kSupportIntervalSeconds - passed;
}

// Inverse of support_wait: now 1000 and a service wait of 60 give 1060 - 300 = 760, and
// support_wait(760, 1000) is 60 again. An end smaller than the interval would wrap below zero, so
// it becomes 0, which support_wait reads as no earlier message.
std::uint64_t support_last_for_wait(std::uint64_t now, std::uint64_t service_wait) {
    std::uint64_t end = now + service_wait;
    return end < kSupportIntervalSeconds ? 0 : end - kSupportIntervalSeconds;
}

std::string too_often_message(std::uint64_t wait) { return msg::support_too_often(wait); }

std::optional<std::string> normalize_email(std::string_view raw) {
    std::string_view trimmed = trim_unicode_space(raw);
    if (!valid_utf8(trimmed)) return std::nullopt;
    // Full lower-casing followed by the printable-ASCII rule leaves exactly this: ASCII letters
    // lowered, the Kelvin sign as "k", and any other non-ASCII character refused.
    std::string a;
    for (char32_t c : utf8_decode(trimmed)) {
        if (c == kKelvinSign) c = U'k';
        if (c < 33 || c > 126) return std::nullopt;
        if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
        a.push_back(static_cast<char>(c));
    }
    if (a.size() < 5 || a.size() > 254) return std::nullopt;
    std::size_t at = a.find('@');
    if (at == std::string::npos || at == 0) return std::nullopt;
    std::string_view domain = std::string_view(a).substr(at + 1);
    // The search for a dot comes first: once it succeeds the domain is not empty and front() may
    // be called.
    if (domain.find('.') == std::string_view::npos || domain.front() == '.') return std::nullopt;
    if (a.back() == '.') return std::nullopt;
    return a;
}

std::optional<std::string> clean_attachment_name(std::string_view raw) {
    std::size_t sep = raw.find_last_of("/\\");
    if (sep != std::string_view::npos) raw.remove_prefix(sep + 1);
    raw = trim_unicode_space(raw);
    std::u32string name;
    for (char32_t c : utf8_decode(raw)) {
        if (is_control(c) || std::u32string_view(U"<>:\"|?*").find(c) != std::u32string_view::npos) continue;
        // Checked after the skip, so dropped characters do not use up the limit. The cut comes
        // before the extension is looked for, so a name long enough to lose its ending is judged
        // by what is left.
        if (name.size() == kMaxAttachmentNameCodePoints) break;
        name.push_back(c);
    }
    std::size_t dot = name.rfind(U'.');
    if (dot == std::u32string::npos) return std::nullopt;
    std::string before = utf8_encode(std::u32string_view(name).substr(0, dot));
    if (trim_unicode_space(before).empty()) return std::nullopt;
    // Only the copy being compared is lower-cased; the returned name keeps its letter case.
    if (!allowed_extension(ascii_lower(utf8_encode(std::u32string_view(name).substr(dot + 1)))))
        return std::nullopt;
    return utf8_encode(name);
}

std::string form_encode(std::string_view value) { return percent_encode(value); }

std::string base64url(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Goes through unsigned char because, where char is signed, a byte of 0x80 or more would
    // sign-extend and spoil the neighbouring bits.
    auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out.push_back(kDigits[v >> 18]);
        out.push_back(kDigits[(v >> 12) & 63]);
        out.push_back(kDigits[(v >> 6) & 63]);
        out.push_back(kDigits[v & 63]);
    }
    std::size_t left = bytes.size() - i;
    // One byte left gives two digits and two give three, with the missing low bits zero: "Ma"
    // becomes 0x4D6100, digits 19, 22 and 4, which is "TWE".
    if (left == 1) {
        std::uint32_t v = at(i) << 16;
        out.push_back(kDigits[v >> 18]);
        out.push_back(kDigits[(v >> 12) & 63]);
    } else if (left == 2) {
        std::uint32_t v = at(i) << 16 | at(i + 1) << 8;
        out.push_back(kDigits[v >> 18]);
        out.push_back(kDigits[(v >> 12) & 63]);
        out.push_back(kDigits[(v >> 6) & 63]);
    }
    return out;
}

std::string support_form(const SupportMessage& m) {
    std::string file = base64url(m.file);  // its alphabet needs no escaping
    std::string out;
    out.reserve(file.size() + 3 * (m.text.size() + m.name.size() + m.email.size()) + 128);
    auto field = [&](std::string_view name, std::string_view encoded) {
        if (!out.empty()) out.push_back('&');
        out.append(name);
        out.push_back('=');
        out.append(encoded);
    };
    // Fields without a value are still written, so a message without an attachment ends in
    // "file=".
    field("kind", form_encode(m.kind));
    field("email", form_encode(m.email));
    field("lang", form_encode(m.lang));
    field("ver", form_encode(m.ver));
    field("text", form_encode(m.text));
    field("name", form_encode(m.name));
    field("file", file);
    return out;
}

SupportRefusal read_service_refusal(int service_status, std::string_view body) {
    std::optional<std::string_view> error, message, wait;
    while (std::optional<std::string_view> next = next_line(body, true)) {
        const std::string_view line = *next;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // Split at the first "=", so a value may itself contain one; of repeated keys the first
        // wins.
        std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "error" && !error) error = value;
        if (key == "message" && !message) message = value;
        if (key == "wait" && !wait) wait = value;
    }

    SupportRefusal r;
    // A service status of 429 passes through, while 503 or 302 becomes 502.
    r.status = service_status >= 400 && service_status <= 499 ? service_status : 502;
    r.code = error && code_text(*error) ? std::string(*error) : "server";
    if (message) {
        // Bytes that are not UTF-8 are shown as U+FFFD, so the reply stays valid text.
        std::u32string kept;
        for (char32_t c : utf8_decode(*message)) {
            if (is_control(c)) continue;
            if (kept.size() == kMaxServiceMessageCodePoints) break;
            kept.push_back(c);
        }
        r.message = utf8_encode(kept);
    }
    // Also covers a message line that is empty or holds only control characters. The fallback gets
    // the service's own status, not the 502 that may stand in r.status.
    if (r.message.empty()) r.message = msg::service_error(service_status);
    if (wait) r.wait = parse_u64(*wait, true, kSupportIntervalSeconds);
    return r;
}

}  // namespace brantelo
