#include "base/json.h"

#include "base/hex.h"
#include "base/text.h"

namespace brantelo {

std::string json_text(std::string_view raw) {
    // Bytes that are not UTF-8 (a path the file system gave, say) become U+FFFD: the reply stays JSON.
    std::string repaired;
    if (!valid_utf8(raw)) repaired = utf8_encode(utf8_decode(raw));
    const std::string_view text = repaired.empty() ? raw : std::string_view(repaired);
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (b < 0x20) {
            out += "\\u00";
            append_hex_byte(out, b, HexCase::lower);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace brantelo
