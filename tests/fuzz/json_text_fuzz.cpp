// Fuzz target: the JSON text writer that every reply uses for texts from outside (paths the file system
// gives, notes of update files). Whatever the bytes, the literal is valid UTF-8, holds no raw control
// character, and reads back as the text with each ill-formed byte as U+FFFD.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/hex.h"
#include "base/json.h"
#include "base/text.h"
#include "check.h"

using namespace brantelo;

namespace {

// Reads one JSON string literal (RFC 8259) that fills the whole text; none when it is not one.
std::optional<std::string> read_json_string(std::string_view s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::nullopt;
    std::u32string out;
    const std::u32string cps = utf8_decode(s.substr(1, s.size() - 2));
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        if (c == '"' || c < 0x20) return std::nullopt;  // must be escaped
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i == cps.size()) return std::nullopt;
        switch (cps[i]) {
            case '"':
            case '\\':
            case '/':
                out.push_back(cps[i]);
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                if (cps.size() - i < 5) return std::nullopt;
                char32_t v = 0;
                for (std::size_t k = 1; k <= 4; ++k) {
                    const char32_t d = cps[i + k];
                    const int digit = d < 0x80 ? hex_digit_value(static_cast<char>(d)) : -1;
                    if (digit < 0) return std::nullopt;
                    v = v * 16 + static_cast<char32_t>(digit);
                }
                if (v >= 0xD800 && v <= 0xDFFF) return std::nullopt;  // the writer never needs pairs
                out.push_back(v);
                i += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return utf8_encode(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes), size);
    const std::string literal = json_text(raw);
    FUZZ_CHECK(valid_utf8(literal));
    const std::optional<std::string> back = read_json_string(literal);
    FUZZ_CHECK(back.has_value());
    // Valid UTF-8 comes back byte for byte; anything else as its code points with U+FFFD for bad bytes.
    FUZZ_CHECK(*back == (valid_utf8(raw) ? std::string(raw) : utf8_encode(utf8_decode(raw))));
    return 0;
}
