// Fuzz target: the preferences file. Whatever prefs.txt holds, the reader gives an allowed record, the
// one the file's lines say; written and read again it is the same record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "actions/prefs_text.h"
#include "base/text.h"
#include "check.h"

using namespace brantelo;

namespace {

bool same(const Prefs& a, const Prefs& b) {
    return a.theme == b.theme && a.size == b.size && a.lang == b.lang && a.calc == b.calc &&
           a.support_last == b.support_last;
}

// The reading rule written out a second time: lines at LF (a CR before it dropped), key and value
// around the first "=", trimmed; allowed values stored, a later line winning; support_last 0 when it
// does not parse.
Prefs reference_read(std::string_view text) {
    Prefs p;
    if (!valid_utf8(text)) return p;
    for (std::string_view line : split(text, "\n")) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key(trim_unicode_space(line.substr(0, eq)));
        const std::string value(trim_unicode_space(line.substr(eq + 1)));
        if (key == "theme" && (value.empty() || value == "light" || value == "dark")) p.theme = value;
        if (key == "size" && (value == "s" || value == "m" || value == "l" || value == "xl")) p.size = value;
        if (key == "lang" && (value.empty() || value == "ru" || value == "en")) p.lang = value;
        if (key == "calc" && (value.empty() || value == "y" || value == "t" || value == "yt")) p.calc = value;
        if (key == "support_last") p.support_last = parse_u64(value, true).value_or(0);
    }
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const Prefs p = parse_prefs_text(text);

    FUZZ_CHECK(allowed_theme(p.theme) && allowed_size(p.size) && allowed_lang(p.lang) &&
               allowed_calc(p.calc));
    FUZZ_CHECK(same(p, reference_read(text)));

    // Written, the record is the five lines in their order; read again, it is the same record.
    const std::string written = prefs_text(p);
    FUZZ_CHECK(written == "theme=" + p.theme + "\nsize=" + p.size + "\nlang=" + p.lang + "\ncalc=" + p.calc +
                              "\nsupport_last=" + std::to_string(p.support_last) + "\n");
    FUZZ_CHECK(same(parse_prefs_text(written), p));
    // Whatever lines come before the written ones, the written ones decide.
    FUZZ_CHECK(same(parse_prefs_text(std::string(text) + "\n" + written), p) || !valid_utf8(text));

    // The object the Page receives names the four display settings and nothing else.
    const std::string json = prefs_json(p);
    FUZZ_CHECK(json == R"({"theme":")" + p.theme + R"(","size":")" + p.size + R"(","lang":")" + p.lang +
                           R"(","calc":")" + p.calc + R"("})");
    FUZZ_CHECK(prefs_script(p).starts_with("window.QVR_PREFS=" + json + ";") &&
               prefs_script(p).ends_with("\n"));
    return 0;
}
