/*
 * Checks the text form of the preferences in both directions, and the script that hands them to
 * the page. Parsing starts from defaults and takes one key=value line at a time, so a bad line
 * costs at most its own setting, while text that is not UTF-8 gives defaults throughout. The
 * writers turn the same Prefs into the file's five lines, into JSON and into a script around that
 * JSON. The last test pins the values each setting may hold.
 */
#include <gtest/gtest.h>

#include <string>

#include "actions/prefs_text.h"

using namespace brantelo;

namespace {

struct ReadCase {
    std::string text;
    std::string theme, size, lang, calc;
    // 0 is both the default and the result of a number that cannot be read.
    std::uint64_t support_last;
};

}  // namespace

TEST(PrefsFile, ReadsLines) {
    // Repeated keys differ by kind: a later bad size leaves the earlier "l", but a later bad
    // support_last resets 7 to 0, and an empty theme replaces "dark" because empty is an allowed
    // theme. One "+" before a number is accepted, and one past UINT64_MAX gives 0 instead of
    // wrapping. Only the first "=" splits a line, so "theme==dark" has the value "=dark" and is
    // ignored.
    const ReadCase cases[] = {
        {"", "", "m", "", "", 0},
        {"size=\n", "", "m", "", "", 0},
        {"size=XL\n", "", "m", "", "", 0},
        {"size=xl\n", "", "xl", "", "", 0},
        {"lang = en\n", "", "m", "en", "", 0},
        {"\u00A0theme\t=\u3000dark \n", "dark", "m", "", "", 0},
        {"support_last=abc\n", "", "m", "", "", 0},
        {"support_last=+5\n", "", "m", "", "", 5},
        {"support_last=++5\n", "", "m", "", "", 0},
        {"support_last=-5\n", "", "m", "", "", 0},
        {"support_last=\n", "", "m", "", "", 0},
        {"support_last=18446744073709551615", "", "m", "", "", UINT64_MAX},
        {"support_last=18446744073709551616", "", "m", "", "", 0},
        {"support_last=7\nsupport_last=x\n", "", "m", "", "", 0},
        {"theme=light\r\nsize=l\r\nlang=ru\r\ncalc=yt\r\nsupport_last=1700000000\r\n", "light", "l", "ru",
         "yt", 1700000000},
        {"theme=dark\nsize=s\nlang=en\ncalc=t\nsupport_last=9", "dark", "s", "en", "t", 9},
        {"size=l\nsize=s\n", "", "s", "", "", 0},
        {"size=l\nsize=huge\n", "", "l", "", "", 0},
        {"theme=dark\ntheme=\n", "", "m", "", "", 0},
        {"Theme=dark\nSIZE=l\n", "", "m", "", "", 0},
        {"calc=ty\ncalc=y\nlang=de\n", "", "m", "", "y", 0},
        {"no sign here\n=dark\ntheme==dark\nx=y\n", "", "m", "", "", 0},
        {"theme=dark\n\xFF\n", "", "m", "", "", 0},  // not UTF-8: all defaults
        {"theme=dark\xC0\xAF\n", "", "m", "", "", 0},
    };
    for (const ReadCase& c : cases) {
        Prefs p = parse_prefs_text(c.text);
        EXPECT_EQ(p.theme, c.theme) << c.text;
        EXPECT_EQ(p.size, c.size) << c.text;
        EXPECT_EQ(p.lang, c.lang) << c.text;
        EXPECT_EQ(p.calc, c.calc) << c.text;
        EXPECT_EQ(p.support_last, c.support_last) << c.text;
    }
}

TEST(PrefsFile, WritesFiveLines) {
    EXPECT_EQ(prefs_text(Prefs{}), "theme=\nsize=m\nlang=\ncalc=\nsupport_last=0\n");
    // The initialiser relies on the field order theme, size, lang, calc, support_last.
    Prefs p{"dark", "xl", "en", "yt", 1700000123};
    EXPECT_EQ(prefs_text(p), "theme=dark\nsize=xl\nlang=en\ncalc=yt\nsupport_last=1700000123\n");
    Prefs back = parse_prefs_text(prefs_text(p));
    EXPECT_EQ(back.theme, "dark");
    EXPECT_EQ(back.size, "xl");
    EXPECT_EQ(back.lang, "en");
    EXPECT_EQ(back.calc, "yt");
    EXPECT_EQ(back.support_last, 1700000123u);
}

TEST(PrefsFile, WritesTheScriptThePageRunsFirst) {
    // support_last is left out of what the page sees.
    EXPECT_EQ(prefs_json(Prefs{}), R"({"theme":"","size":"m","lang":"","calc":""})");
    // data-size is set every time, as size is never empty by default; an empty theme or lang
    // leaves the document's own attribute alone.
    EXPECT_EQ(
        prefs_script(Prefs{}),
        "window.QVR_PREFS={\"theme\":\"\",\"size\":\"m\",\"lang\":\"\",\"calc\":\"\"};(function(p){var "
        "d=document.documentElement;if(p.theme)d.setAttribute('data-theme',p.theme);d.setAttribute('data-"
        "size',p.size);if(p.lang)d.lang=p.lang;})(window.QVR_PREFS);\n");
    Prefs p{"light", "s", "ru", "y", 42};
    EXPECT_EQ(
        prefs_script(p),
        "window.QVR_PREFS={\"theme\":\"light\",\"size\":\"s\",\"lang\":\"ru\",\"calc\":\"y\"};(function(p){"
        "var d=document.documentElement;if(p.theme)d.setAttribute('data-theme',p.theme);d.setAttribute('"
        "data-size',p.size);if(p.lang)d.lang=p.lang;})(window.QVR_PREFS);\n");
}

TEST(PrefsFile, AllowsOnlyTheKnownValues) {
    for (const char* v : {"", "light", "dark"}) EXPECT_TRUE(allowed_theme(v)) << v;
    // The checks neither trim nor fold case, so " dark" fails here although the parser accepts
    // spaces around a value.
    for (const char* v : {"blue", "Dark", " dark"}) EXPECT_FALSE(allowed_theme(v)) << v;
    for (const char* v : {"s", "m", "l", "xl"}) EXPECT_TRUE(allowed_size(v)) << v;
    // Size is the one setting that may not be empty.
    for (const char* v : {"", "XL", "xs"}) EXPECT_FALSE(allowed_size(v)) << v;
    for (const char* v : {"", "ru", "en"}) EXPECT_TRUE(allowed_lang(v)) << v;
    for (const char* v : {"de", "EN"}) EXPECT_FALSE(allowed_lang(v)) << v;
    for (const char* v : {"", "y", "t", "yt"}) EXPECT_TRUE(allowed_calc(v)) << v;
    // Both letters are allowed only in the order "yt".
    for (const char* v : {"ty", "yy", "Y"}) EXPECT_FALSE(allowed_calc(v)) << v;
}
