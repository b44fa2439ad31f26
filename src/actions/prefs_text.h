// The pure pieces of the preferences store: the prefs.txt text, its reader, and what the Page receives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brantelo {

struct Prefs {
    std::string theme;               // "", "light", "dark"
    std::string size = "m";          // "s", "m", "l", "xl"
    std::string lang;                // "", "ru", "en"
    std::string calc;                // "", "y", "t", "yt"
    std::uint64_t support_last = 0;  // seconds since 1970-01-01 UTC; 0 = never
};

bool allowed_theme(std::string_view v);  // "", "light", "dark"
bool allowed_size(std::string_view v);   // "s", "m", "l", "xl"
bool allowed_lang(std::string_view v);   // "", "ru", "en"
bool allowed_calc(std::string_view v);   // "", "y", "t", "yt"

// Reads prefs.txt; the defaults for anything missing or not allowed, all defaults when not UTF-8.
Prefs parse_prefs_text(std::string_view text);

// The five lines of prefs.txt.
std::string prefs_text(const Prefs& p);

// The preferences object the Page sees: theme, size, lang and calc.
std::string prefs_json(const Prefs& p);

// The script served as /prefs.js.
std::string prefs_script(const Prefs& p);

}  // namespace brantelo
