// Text helpers: UTF-8, Unicode white space, ASCII case, decimal numbers, splitting. All text is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brantelo {

bool valid_utf8(std::string_view s);

// What the decoder makes of a three-byte sequence that encodes a surrogate (U+D800-U+DFFF): ill-formed,
// as in UTF-8 text; or that surrogate itself, the form in which a file name carries an unpaired one (the
// Windows layer's exact names).
enum class Surrogates { refused, kept };

// The code point of the UTF-8 sequence that starts at s[at], and its length in bytes: 0 when the
// sequence is ill-formed (overlong, cut short, beyond U+10FFFF, or a surrogate that is refused).
struct DecodedCodePoint {
    char32_t value = 0;
    std::size_t length = 0;
};
DecodedCodePoint decode_utf8_at(std::string_view s, std::size_t at,
                                Surrogates surrogates = Surrogates::refused);

// Code points of valid UTF-8 text (call valid_utf8 first; invalid bytes become U+FFFD, one per byte that
// starts no sequence).
std::u32string utf8_decode(std::string_view s, Surrogates surrogates = Surrogates::refused);
std::string utf8_encode(std::u32string_view s);
void utf8_append(std::string& out, char32_t c);

// Unicode White_Space: tab, LF, VT, FF, CR, space, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000.
bool is_unicode_space(char32_t c);
std::string_view trim_unicode_space(std::string_view s);

// Control characters U+0000-U+001F and U+007F-U+009F.
inline bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);

// Decimal digits only, with one optional leading "+" when allow_plus; none when empty or not a number.
// Leading zeros are allowed. A value above `cap` reads as the cap, however many digits it has; without a
// cap, a value of 2^64 or more is none.
std::optional<std::uint64_t> parse_u64(std::string_view s, bool allow_plus,
                                       std::optional<std::uint64_t> cap = std::nullopt);

// The pieces between the separators (one piece for text without one; empty pieces kept).
std::vector<std::string_view> split(std::string_view s, std::string_view sep);

// Takes the next line off the front of `rest`: the text up to LF, without the LF and, when
// `strip_cr`, without a CR before it. None once `rest` is empty.
std::optional<std::string_view> next_line(std::string_view& rest, bool strip_cr);

}  // namespace brantelo
