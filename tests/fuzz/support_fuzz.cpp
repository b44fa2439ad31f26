// Fuzz target: support messages. What the Page sends (query and body) is checked in its fixed order,
// the form for the service carries every field unchanged through its encoding, and whatever the
// service answers becomes a refusal the Page can show.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/limits.h"
#include "actions/support_form.h"
#include "actions/support_request.h"
#include "base/text.h"
#include "check.h"
#include "server/http.h"

using namespace brantelo;

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // the form writes upper-case digits only
}

bool unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Reads form encoding back; none when it is not what the form writes.
std::optional<std::string> form_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (unreserved(s[i])) {
            out.push_back(s[i]);
        } else if (s[i] == '%' && s.size() - i >= 3 && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2])));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> base64url_decode(std::string_view s) {
    constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    if (s.size() % 4 == 1) return std::nullopt;
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        const std::size_t v = digits.find(c);
        if (v == std::string_view::npos) return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    if ((acc & ((1u << bits) - 1)) != 0) return std::nullopt;  // unused bits are zero
    return out;
}

void check_form(const SupportMessage& m) {
    const std::string form = support_form(m);
    const std::vector<std::string_view> fields = split(form, "&");
    FUZZ_CHECK(fields.size() == 7);
    const std::string_view names[] = {"kind", "email", "lang", "ver", "text", "name"};
    const std::string_view values[] = {m.kind, m.email, m.lang, m.ver, m.text, m.name};
    for (std::size_t i = 0; i < 6; ++i) {
        FUZZ_CHECK(fields[i].starts_with(std::string(names[i]) + "="));
        FUZZ_CHECK(form_decode(fields[i].substr(names[i].size() + 1)) == std::string(values[i]));
    }
    FUZZ_CHECK(fields[6].starts_with("file=") &&
               base64url_decode(fields[6].substr(5)) == std::string(m.file));
}

void check_email(std::string_view raw) {
    const std::optional<std::string> email = normalize_email(raw);
    if (!email) return;
    FUZZ_CHECK(email->size() >= 5 && email->size() <= 254);
    for (char c : *email) FUZZ_CHECK(c >= 33 && c <= 126 && !(c >= 'A' && c <= 'Z'));
    const std::size_t at = email->find('@');
    FUZZ_CHECK(at != std::string::npos && at > 0);
    const std::string_view domain = std::string_view(*email).substr(at + 1);
    FUZZ_CHECK(domain.find('.') != std::string_view::npos && domain.front() != '.' && email->back() != '.');
    FUZZ_CHECK(normalize_email(*email) == email);  // already in its final form
}

void check_attachment_name(std::string_view raw) {
    const std::optional<std::string> name = clean_attachment_name(raw);
    if (!name) return;
    FUZZ_CHECK(valid_utf8(*name));
    const std::u32string cps = utf8_decode(*name);
    FUZZ_CHECK(cps.size() <= kMaxAttachmentNameCodePoints);
    for (char32_t c : cps)
        FUZZ_CHECK(!is_control(c) &&
                   std::u32string_view(U"/\\<>:\"|?*").find(c) == std::u32string_view::npos);
    const std::size_t dot = name->rfind('.');
    FUZZ_CHECK(dot != std::string::npos && !trim_unicode_space(name->substr(0, dot)).empty());
    const std::string ext = ascii_lower(name->substr(dot + 1));
    const std::string_view allowed[] = {"pdf", "htm", "html", "png", "jpg", "jpeg", "xlsx", "txt"};
    FUZZ_CHECK(std::find(std::begin(allowed), std::end(allowed), ext) != std::end(allowed));
}

void check_request(std::string_view query, std::string_view body, std::uint64_t wait) {
    const Outcome<SupportRequest, SupportRefusal> got = read_support_request(query, body, wait);
    const std::optional<std::string> kind = query_param(query, "kind");
    const bool kind_ok = kind == "file" || kind == "other";
    const std::optional<std::string> email = normalize_email(query_param(query, "email").value_or(""));
    if (!got) {
        const SupportRefusal& f = got.failure();
        FUZZ_CHECK(valid_utf8(f.message) && !f.message.empty());
        // The checks come in their order: kind, reply address, then the rate limit.
        if (!kind_ok) FUZZ_CHECK(f.status == 400 && f.code == "bad_input");
        if (kind_ok && !email) FUZZ_CHECK(f.status == 400 && f.code == "bad_email");
        if (kind_ok && email && wait > 0)
            FUZZ_CHECK(f.status == 429 && f.code == "too_often" && f.wait == wait);
        if (f.code == "too_often") FUZZ_CHECK(kind_ok && email && wait > 0);
        if (f.code == "bad_file") FUZZ_CHECK(!clean_attachment_name(query_param(query, "name").value_or("")));
        return;
    }
    const SupportRequest& m = *got;
    FUZZ_CHECK(kind_ok && m.kind == *kind && email == m.email && wait == 0);
    FUZZ_CHECK(m.lang == query_param(query, "lang").value_or(""));
    // The body is the text and then the attachment, nothing lost.
    FUZZ_CHECK(!m.text.empty() && m.text.size() <= kMaxSupportTextBytes && valid_utf8(m.text));
    FUZZ_CHECK(m.text.data() == body.data() && m.text.size() + m.file.size() == body.size());
    FUZZ_CHECK(std::to_string(m.text.size()) ==
               std::to_string(*parse_u64(*query_param(query, "tlen"), true)));
    if (m.file.empty())
        FUZZ_CHECK(m.name.empty());
    else
        FUZZ_CHECK(m.name == clean_attachment_name(query_param(query, "name").value_or("")));
    check_form({m.kind, m.email, m.lang, "2.0.0", std::string(m.text), m.name, m.file});
}

// The reading of the service's refusal written out a second time.
void check_refusal(int status, std::string_view body) {
    const SupportRefusal r = read_service_refusal(status, body);
    std::optional<std::string_view> error, message, wait;
    const std::vector<std::string_view> lines = split(body, "\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (i + 1 < lines.size() && line.ends_with('\r')) line.remove_suffix(1);  // a CR before an LF
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "error" && !error) error = value;
        if (key == "message" && !message) message = value;
        if (key == "wait" && !wait) wait = value;
    }
    FUZZ_CHECK(r.status == (status >= 400 && status <= 499 ? status : 502));
    const bool code_ok =
        error && error->size() <= 40 &&
        std::all_of(error->begin(), error->end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
    FUZZ_CHECK(r.code == (code_ok ? std::string(*error) : std::string("server")));
    // The message: valid text without control characters, at most 300 characters, never empty.
    FUZZ_CHECK(valid_utf8(r.message) && !r.message.empty());
    const std::u32string cps = utf8_decode(r.message);
    FUZZ_CHECK(cps.size() <= kMaxServiceMessageCodePoints);
    for (char32_t c : cps) FUZZ_CHECK(!is_control(c));
    const auto printable_ascii = [](std::string_view t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    };
    if (message && !message->empty() && message->size() <= kMaxServiceMessageCodePoints &&
        printable_ascii(*message))
        FUZZ_CHECK(r.message == *message);  // plain text comes through as it is
    // The wait: a decimal number (one "+" tolerated), capped at 300.
    std::string_view digits = wait.value_or("");
    if (digits.starts_with('+')) digits.remove_prefix(1);
    const bool wait_ok =
        wait && !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    FUZZ_CHECK(r.wait.has_value() == wait_ok);
    if (r.wait) FUZZ_CHECK(*r.wait <= kSupportIntervalSeconds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);

    // The first line is the query, the rest the body; the last byte, when odd, a wait still to go.
    const std::size_t lf = data.find('\n');
    const std::string_view query = data.substr(0, lf);
    const std::string_view body = lf == std::string_view::npos ? std::string_view{} : data.substr(lf + 1);
    const std::uint64_t wait = size > 0 && bytes[size - 1] % 2 == 1 ? 1 + bytes[size - 1] % 300 : 0;
    check_request(query, body, wait);
    check_email(query);
    check_attachment_name(query);

    // The whole input as the service's answer, with a status from 300 to 599 picked by its first byte.
    check_refusal(size > 0 ? 300 + bytes[0] % 300 : 500, data);

    check_form({std::string(query), std::string(body), std::string(data.substr(0, 7)), "2.0.0",
                std::string(data), std::string(query), body});
    return 0;
}
