/*
 * Decodes, encodes, trims, converts and cuts up text held as bytes. decode_utf8_at alone judges
 * what is well-formed: validation, decoding and trimming step through the text by the length it
 * returns and take length 0 as ill-formed. The trimming and splitting functions return views into
 * the caller's bytes, so those bytes must outlive the results.
 */
#include "base/text.h"

namespace brantelo {

DecodedCodePoint decode_utf8_at(std::string_view s, std::size_t at, Surrogates surrogates) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // Reads s[at] unchecked, so `at` must be below s.size(); the loops that call this make sure of
    // it.
    const unsigned char c = b(at);
    if (c < 0x80) return {c, 1};
    std::size_t len;
    char32_t cp, min;
    // C0 and C1 could only start overlong forms, so they are left out here; longer overlong forms
    // are caught by `min` once the value is known.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return {};
    }
    if (at + len > s.size()) return {};
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(at + k) & 0xC0) != 0x80) return {};
        cp = (cp << 6) | (b(at + k) & 0x3F);
    }
    // E0 80 80 comes out as 0, below its minimum 0x800; F4 90 80 80 comes out as 0x110000, beyond
    // the last code point.
    if (cp < min || cp > 0x10FFFF) return {};
    if (cp >= 0xD800 && cp <= 0xDFFF && surrogates == Surrogates::refused) return {};
    return {cp, len};
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = decode_utf8_at(s, i).length;
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::u32string utf8_decode(std::string_view s, Surrogates surrogates) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const DecodedCodePoint cp = decode_utf8_at(s, i, surrogates);
        if (cp.length == 0) {
            out.push_back(0xFFFD);
            // Moves on by one byte only, so that a valid sequence right after a bad byte is still
            // found.
            i += 1;
        } else {
            out.push_back(cp.value);
            i += cp.length;
        }
    }
    return out;
}

// Surrogates are not checked and take the three-byte branch, so one decoded with Surrogates::kept
// is written back as the same bytes.
void utf8_append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8_encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) utf8_append(out, c);
    return out;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view s) {
    // Walk code points from the front and from the back; ill-formed bytes are never space.
    std::size_t start = 0;
    while (start < s.size()) {
        const DecodedCodePoint cp = decode_utf8_at(s, start);
        if (cp.length == 0 || !is_unicode_space(cp.value)) break;
        start += cp.length;
    }
    std::size_t end = s.size();
    while (end > start) {
        // Steps back over at most three continuation bytes to where the last sequence may start.
        std::size_t k = end - 1;
        while (k > start && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && end - k < 4) --k;
        const DecodedCodePoint cp = decode_utf8_at(s, k);
        // The sequence must finish exactly at `end`: for a space followed by a stray 0x80,
        // decoding at the space gives length 1, one short of `end`, and nothing is cut.
        if (cp.length == 0 || k + cp.length != end || !is_unicode_space(cp.value)) break;
        end = k;
    }
    return s.substr(start, end - start);
}

// Bytes of multi-byte UTF-8 sequences fall outside A-Z, so non-ASCII letters keep their case and
// the text stays valid.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::optional<std::uint64_t> parse_u64(std::string_view s, bool allow_plus,
                                       std::optional<std::uint64_t> cap) {
    if (allow_plus && !s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    bool beyond = false;  // above the cap, or 2^64 or more; the digits are still checked
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const unsigned d = static_cast<unsigned>(c - '0');
        if (beyond) continue;
        // Tested before multiplying, because v * 10 + d would wrap around silently.
        if (v > (UINT64_MAX - d) / 10) {
            beyond = true;
            continue;
        }
        v = v * 10 + d;
        // With cap 100, "250" reads 2, 25, 250 and returns 100; "250x" still returns none, as the
        // loop runs on to the "x".
        beyond = cap && v > *cap;
    }
    if (beyond) return cap;  // none without a cap
    return v;
}

// "a,,b" split at "," gives "a", "" and "b". The separator must not be empty, since `start` moves
// on by its length.
std::vector<std::string_view> split(std::string_view s, std::string_view sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + sep.size();
    }
}

std::optional<std::string_view> next_line(std::string_view& rest, bool strip_cr) {
    if (rest.empty()) return std::nullopt;
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    // A last line without LF keeps its CR even with strip_cr: "a\r\nb\r" gives "a", then "b\r".
    // Text that ends in LF yields no extra empty line.
    if (lf == std::string_view::npos) {
        rest = {};
    } else {
        rest.remove_prefix(lf + 1);
        if (strip_cr && line.ends_with('\r')) line.remove_suffix(1);
    }
    return line;
}

}  // namespace brantelo
