/*
 * Escapes and unescapes bytes one at a time; decoding stops at the first malformed escape and
 * gives back nothing of what it had built.
 */
#include "base/percent.h"

#include "base/hex.h"

namespace brantelo {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view bytes, std::string_view also_kept) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // "%" is not unreserved, so it becomes "%25" unless the caller keeps it; otherwise
        // decoding could not restore the input.
        if (unreserved(c) || also_kept.find(ch) != std::string_view::npos) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            append_hex_byte(out, c, HexCase::upper);
        }
    }
    return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: with i = 0, "%41" (size 3) passes and "%4" (size
        // 2) is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hex_digit_value(text[i + 1]), lo = hex_digit_value(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

}  // namespace brantelo
