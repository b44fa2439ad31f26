// Text helpers: UTF-8, Unicode white space, ASCII case, decimal numbers, splitting. All text is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brantelo {

bool valid_utf8(std::string_view s);

// Code points of valid UTF-8 text (call valid_utf8 first; invalid bytes become U+FFFD).
std::u32string utf8_decode(std::string_view s);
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

// Decimal digits only, with one optional leading "+" when allow_plus; none when empty, not a number or
// 2^64 or more. Leading zeros are allowed.
std::optional<std::uint64_t> parse_u64(std::string_view s, bool allow_plus);

// The pieces between the separators (one piece for text without one; empty pieces kept).
std::vector<std::string_view> split(std::string_view s, std::string_view sep);

// Takes the next line off the front of `rest`: the text up to LF, without the LF and, when
// `strip_cr`, without a CR before it. None once `rest` is empty.
std::optional<std::string_view> next_line(std::string_view& rest, bool strip_cr);

}  // namespace brantelo
