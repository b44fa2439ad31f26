// Fuzz target: the save action's pure part. A wished-for name becomes a base name that Windows can
// store as it stands, shortening it to fit keeps it so, and the workbook check follows its rule.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/limits.h"
#include "actions/messages.h"
#include "actions/save_names.h"
#include "base/text.h"
#include "check.h"

using namespace brantelo;

namespace {

bool forbidden_in_windows_names(char32_t c) {
    return c <= 0x1F || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
           c == '>' || c == '|';
}

// Zero-width and bidirectional formatting characters: they would hide what the name says.
bool invisible(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
           c == 0xFEFF;
}

// Whether Windows would open a device instead of a file under this name: the part before the first full
// stop, without the spaces around it and in any case of the letters, is a device name.
bool windows_device_name(std::u32string_view file_name) {
    std::u32string stem(file_name.substr(0, file_name.find(U'.')));
    while (!stem.empty() && is_unicode_space(stem.back())) stem.pop_back();
    while (!stem.empty() && is_unicode_space(stem.front())) stem.erase(0, 1);
    std::u32string upper;
    for (char32_t c : stem) upper.push_back(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    static constexpr std::array<std::u32string_view, 6> fixed = {U"CON", U"PRN",    U"AUX",
                                                                 U"NUL", U"CONIN$", U"CONOUT$"};
    if (std::find(fixed.begin(), fixed.end(), upper) != fixed.end()) return true;
    if (upper.size() != 4 || !(upper.starts_with(U"COM") || upper.starts_with(U"LPT"))) return false;
    // A digit, or a superscript one, two or three, which Windows takes for the digit.
    return (upper[3] >= '0' && upper[3] <= '9') || upper[3] == 0xB9 || upper[3] == 0xB2 || upper[3] == 0xB3;
}

// What every base name the save action uses must be: readable text that Windows stores as it stands.
void check_clean_base(std::string_view base) {
    FUZZ_CHECK(!base.empty() && valid_utf8(base));
    const std::u32string cps = utf8_decode(base);
    for (char32_t c : cps) FUZZ_CHECK(!forbidden_in_windows_names(c) && !is_control(c) && !invisible(c));
    // Windows drops full stops and spaces at the end of a name; the start stays readable too.
    FUZZ_CHECK(cps.back() != U'.' && cps.back() != U' ' && cps.front() != U'.' && cps.front() != U' ');
    // At most the longest base name, and one "_" in front of a device name.
    FUZZ_CHECK(cps.size() <= kMaxBaseNameCodePoints ||
               (cps.size() == kMaxBaseNameCodePoints + 1 && cps.front() == U'_'));
    // Every candidate file name is a file, never a device.
    for (int n : {0, 1, 999}) {
        const std::string file = candidate_file_name(base, n);
        FUZZ_CHECK(file.ends_with(".xlsx") && file.starts_with(base));
        FUZZ_CHECK(!windows_device_name(utf8_decode(file)));
    }
}

// The workbook check's rule written out a second time.
bool reference_workbook(std::string_view b) {
    if (b.size() <= 200 || b.substr(0, 4) != std::string_view("PK\x03\x04", 4)) return false;
    constexpr std::string_view types = "[Content_Types].xml", book = "xl/workbook.xml";
    bool types_early = false;
    for (std::size_t at = 0; at + types.size() <= std::min<std::size_t>(b.size(), 256); ++at)
        if (b.substr(at, types.size()) == types) types_early = true;
    return types_early && std::search(b.begin(), b.end(), book.begin(), book.end()) != b.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view wished(reinterpret_cast<const char*>(bytes), size);
    const std::string base = clean_base_name(wished);
    check_clean_base(base);

    // Text that needs no cleaning stays as it is.
    const std::u32string wished_cps = valid_utf8(wished) ? utf8_decode(wished) : std::u32string{};
    const bool plain = !wished_cps.empty() && wished_cps.size() <= kMaxBaseNameCodePoints &&
                       std::all_of(wished_cps.begin(), wished_cps.end(),
                                   [](char32_t c) {
                                       return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                              (c >= 0x0430 && c <= 0x044F);
                                   }) &&
                       !windows_device_name(wished_cps);
    if (plain) FUZZ_CHECK(base == wished);

    // Shortened to fit a limit on the file name's length: the name as it is when it fits, else a shorter
    // one that fits and is still clean; none only when not even the default name fits. One limit and
    // one number per input, picked by its bytes: mostly a few bytes short of the name, where the cut
    // meets the name's last characters (shortening far is slow under the sanitizers).
    std::size_t pick = size;
    for (char c : wished) pick += static_cast<unsigned char>(c);
    const int n = pick / 96 % 2 == 0 ? 0 : 7;
    const std::size_t full = candidate_file_name(base, n).size();
    const std::size_t budget = pick % 8 == 1 ? 9 : pick % 8 == 3 ? 255 : full - std::min(full, pick / 8 % 12);
    const auto fits = [budget](const std::string& file) { return file.size() <= budget; };
    const std::optional<std::string> file = fitting_file_name(base, n, fits);
    if (!file) {
        FUZZ_CHECK(!fits(candidate_file_name(msg::kDefaultBaseName, n)));
    } else {
        FUZZ_CHECK(fits(*file));
        if (fits(candidate_file_name(base, n))) FUZZ_CHECK(*file == candidate_file_name(base, n));
        const std::string suffix = candidate_file_name("", n);
        FUZZ_CHECK(file->ends_with(suffix));
        check_clean_base(std::string_view(*file).substr(0, file->size() - suffix.size()));
    }

    FUZZ_CHECK(looks_like_workbook(wished) == reference_workbook(wished));
    return 0;
}
