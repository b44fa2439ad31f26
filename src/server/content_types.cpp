/*
 * Maps a file name to a content type through a small table searched in order.
 */
#include "server/content_types.h"

#include <array>
#include <utility>

namespace brantelo {

std::optional<std::string_view> content_type_for(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes{{
        {"css", kTextCss},
        {"mjs", kJavaScript},
        {"js", kJavaScript},
        {"txt", kTextPlain},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"ico", "image/x-icon"},
        {"html", kTextHtml},
        {"json", kJson},
        {"woff2", "font/woff2"},
    }};
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    // "app.min.js" gives "js". The comparison is exact, so "A.PNG" finds nothing, nor does a name
    // ending in a dot.
    std::string_view ext = name.substr(dot + 1);
    for (const auto& [e, type] : kTypes)
        if (e == ext) return type;
    return std::nullopt;
}

}  // namespace brantelo
