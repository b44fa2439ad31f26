#include "actions/save_names.h"

#include <array>

#include "actions/limits.h"
#include "actions/messages.h"
#include "base/text.h"

namespace brantelo {

namespace {

bool is_invisible_format_char(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
           c == 0xFEFF;
}

bool is_forbidden_in_windows_names(char32_t c) {
    return std::u32string_view(U"\\/:*?\"<>|").find(c) != std::u32string_view::npos;
}

bool is_unicode_space_cp(char32_t c) { return is_unicode_space(c); }
bool is_dot_or_space(char32_t c) { return c == '.' || c == ' '; }

template <typename Pred>
void trim_both(std::u32string& s, Pred pred) {
    std::size_t start = 0;
    while (start < s.size() && pred(s[start])) ++start;
    std::size_t end = s.size();
    while (end > start && pred(s[end - 1])) --end;
    s = s.substr(start, end - start);
}

char32_t ascii_lower_cp(char32_t c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool ends_with_xlsx(const std::u32string& s) {
    static constexpr std::u32string_view ext = U".xlsx";
    if (s.size() < ext.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (ascii_lower_cp(s[s.size() - ext.size() + i]) != ext[i]) return false;
    return true;
}

bool is_device_name(const std::u32string& base) {
    std::u32string head = base.substr(0, base.find(U'.'));
    trim_both(head, is_unicode_space_cp);
    std::string upper = ascii_upper(utf8_encode(head));
    static constexpr std::array<std::string_view, 6> fixed = {"CON", "PRN",    "AUX",
                                                              "NUL", "CONIN$", "CONOUT$"};
    for (std::string_view f : fixed)
        if (upper == f) return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
    // One digit; Windows also takes the superscript digits one, two and three for one.
    const std::string_view number = std::string_view(upper).substr(3);
    if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
    return number == "\u00B9" || number == "\u00B2" || number == "\u00B3";
}

}  // namespace

bool looks_like_workbook(std::string_view body) {
    if (body.size() < 201 || !body.starts_with("PK\x03\x04")) return false;
    if (body.substr(0, 256).find("[Content_Types].xml") == std::string_view::npos) return false;
    return body.find("xl/workbook.xml") != std::string_view::npos;
}

std::string clean_base_name(std::string_view wished) {
    std::u32string name;
    for (char32_t c : utf8_decode(wished)) {
        if (is_invisible_format_char(c)) continue;
        name.push_back(is_control(c) || is_forbidden_in_windows_names(c) ? U'_' : c);
    }
    trim_both(name, is_unicode_space_cp);
    if (ends_with_xlsx(name)) name.resize(name.size() - 5);
    trim_both(name, is_dot_or_space);
    if (name.size() > kMaxBaseNameCodePoints) name.resize(kMaxBaseNameCodePoints);
    trim_both(name, is_dot_or_space);
    if (name.empty()) return std::string(msg::kDefaultBaseName);
    std::string out = is_device_name(name) ? "_" : "";
    out += utf8_encode(name);
    return out;
}

std::optional<std::string> fitting_file_name(std::string_view base, int n,
                                             const std::function<bool(const std::string&)>& fits) {
    // A name that fits is kept as the cleaning made it: cleaning it again could take off another
    // ".xlsx" or cut a guarded device name's last character.
    std::string name = candidate_file_name(base, n);
    if (fits(name)) return name;
    std::u32string kept = utf8_decode(base);
    while (!kept.empty()) {
        kept.pop_back();
        // Cleaning again trims what the cut left at the end and guards a device name it made; an empty
        // rest becomes the default name.
        name = candidate_file_name(clean_base_name(utf8_encode(kept)), n);
        if (fits(name)) return name;
    }
    return std::nullopt;  // not even the default name fits
}

std::string candidate_file_name(std::string_view base, int n) {
    std::string out(base);
    if (n > 0) out += " (" + std::to_string(n) + ")";
    out += ".xlsx";
    return out;
}

}  // namespace brantelo
