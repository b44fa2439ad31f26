/*
 * Converts the preferences between the key=value lines kept on disk and the JSON and script sent
 * to the Page. Reading starts from the defaults and lets a line replace a text field only when the
 * value passes that field's check. The writers escape nothing, so they rely on the text fields
 * having passed those same checks.
 */
#include "actions/prefs_text.h"

#include "base/text.h"

namespace brantelo {

bool allowed_theme(std::string_view v) { return v.empty() || v == "light" || v == "dark"; }
bool allowed_size(std::string_view v) { return v == "s" || v == "m" || v == "l" || v == "xl"; }
bool allowed_lang(std::string_view v) { return v.empty() || v == "ru" || v == "en"; }
bool allowed_calc(std::string_view v) { return v.empty() || v == "y" || v == "t" || v == "yt"; }

namespace {

// A line without "=", an unknown key or a refused value changes nothing, so "size=l" followed by
// "size=huge" leaves "l". For a repeated key the last allowed value wins.
void apply_line(Prefs& p, std::string_view line) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    std::string_view key = trim_unicode_space(line.substr(0, eq));
    std::string_view value = trim_unicode_space(line.substr(eq + 1));
    if (key == "theme") {
        if (allowed_theme(value)) p.theme = value;
    } else if (key == "size") {
        if (allowed_size(value)) p.size = value;
    } else if (key == "lang") {
        if (allowed_lang(value)) p.lang = value;
    } else if (key == "calc") {
        if (allowed_calc(value)) p.calc = value;
    } else if (key == "support_last") {
        // Unlike the fields above, an unreadable number does not keep the earlier value but resets
        // it to 0.
        p.support_last = parse_u64(value, true).value_or(0);
    }
}

}  // namespace

Prefs parse_prefs_text(std::string_view text) {
    Prefs p;
    if (!valid_utf8(text)) return p;
    while (std::optional<std::string_view> line = next_line(text, true)) apply_line(p, *line);
    return p;
}

std::string prefs_text(const Prefs& p) {
    return "theme=" + p.theme + "\nsize=" + p.size + "\nlang=" + p.lang + "\ncalc=" + p.calc +
           "\nsupport_last=" + std::to_string(p.support_last) + "\n";
}

std::string prefs_json(const Prefs& p) {
    return R"({"theme":")" + p.theme + R"(","size":")" + p.size + R"(","lang":")" + p.lang + R"(","calc":")" +
           p.calc + R"("})";
}

// An empty theme or lang is false in the script, so that attribute of the root element is left
// alone.
std::string prefs_script(const Prefs& p) {
    return "window.QVR_PREFS=" + prefs_json(p) +
           ";(function(p){var d=document.documentElement;if(p.theme)d.setAttribute('data-theme',p.theme);"
           "d.setAttribute('data-size',p.size);if(p.lang)d.lang=p.lang;})(window.QVR_PREFS);\n";
}

}  // namespace brantelo
