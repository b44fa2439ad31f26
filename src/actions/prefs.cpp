// The preferences store: prefs.txt in the per-user data folder, /prefs.js and /prefs.
#include "actions/prefs.h"

#include <mutex>
#include <string>
#include <utility>

#include "platform/files.h"

namespace brantelo {

namespace {

constexpr const char* kPrefsFile = "prefs.txt";

}  // namespace

Prefs load_prefs() {
    std::optional<std::string> folder = platform::user_data_folder();
    if (!folder) return Prefs{};
    std::optional<std::string> text = platform::read_file(platform::join_path(*folder, kPrefsFile));
    if (!text) return Prefs{};
    return parse_prefs_text(*text);
}

void save_prefs_locked(const Prefs& p) {
    std::optional<std::string> folder = platform::user_data_folder();
    if (!folder) return;
    (void)platform::create_folders(*folder);  // a failure shows in the replacement below
    // Replaced whole, never rewritten in place: a reader or a crash never meets half a file. A failure
    // keeps the settings of this run in memory.
    (void)platform::replace_file(platform::join_path(*folder, kPrefsFile), prefs_text(p));
}

Response handle_prefs_js(const Request&, ActionState& st) {
    Response r;
    r.content_type = std::string(kJavaScript);
    {
        std::lock_guard lock(st.prefs_mutex);
        r.body = prefs_script(st.prefs);
    }
    return r;
}

Response handle_prefs(const Request& r, ActionState& st) {
    std::string json;
    {
        std::lock_guard lock(st.prefs_mutex);
        Prefs& p = st.prefs;
        auto take = [&](std::string_view name, std::string& field, bool (*allowed)(std::string_view)) {
            std::optional<std::string> v = query_param(r.query, name);
            if (v && allowed(*v)) field = *v;
        };
        take("theme", p.theme, allowed_theme);
        take("size", p.size, allowed_size);
        take("lang", p.lang, allowed_lang);
        take("calc", p.calc, allowed_calc);
        save_prefs_locked(p);
        json = prefs_json(p);
    }
    return json_response(200, std::move(json));
}

}  // namespace brantelo
