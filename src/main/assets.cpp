/*
 * Builds the table of files served to the browser and finds entries in it by path. An overlay
 * starts from the built-in table and lets update entries replace or extend it, with the content
 * type chosen from the name. The bytes of an asset are a view: built-in ones point into the
 * program's own data, while update ones point into the entry's data, which the asset carries along
 * in owned.
 */
#include "assets.h"

#include <array>
#include <utility>

#include "embedded_assets.h"
#include "http.h"

namespace brantelo {

AssetTable builtin_assets() {
    AssetTable table;
    table.reserve(kEmbeddedFileCount);
    for (const EmbeddedFile& f : kEmbeddedFiles)
        table.push_back({f.path, std::string_view(f.data, f.size), nullptr, f.content_type});
    return table;
}

std::optional<std::string> content_type_for(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes{{
        {"css", "text/css; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"ico", "image/x-icon"},
        {"html", "text/html; charset=utf-8"},
        {"json", "application/json; charset=utf-8"},
        {"woff2", "font/woff2"},
    }};
    // Only the text after the last dot counts, case-sensitively: "a.min.js" is js, while "A.JS"
    // finds no type.
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string_view ext = name.substr(dot + 1);
    for (const auto& [e, type] : kTypes)
        if (e == ext) return std::string(type);
    return std::nullopt;
}

AssetTable overlay(const std::vector<UpdateEntry>& entries) {
    AssetTable table = builtin_assets();
    for (const UpdateEntry& e : entries) {
        // "index.html" answers for the root path; "app.js" becomes "/app.js". When two entries
        // share a name, the later one wins.
        std::string path = e.name == "index.html" ? std::string("/") : "/" + e.name;
        std::string type = content_type_for(e.name).value_or("application/octet-stream");
        std::string_view bytes = e.data ? std::string_view(*e.data) : std::string_view{};
        Asset* existing = nullptr;
        for (Asset& a : table)
            if (a.path == path) existing = &a;
        // The pointer leads into table, so nothing may be appended while it is in use: growth
        // could move the entries.
        if (existing) {
            existing->bytes = bytes;
            existing->owned = e.data;
            existing->content_type = std::move(type);
        } else {
            table.push_back({std::move(path), bytes, e.data, std::move(type)});
        }
    }
    return table;
}

// The result points into the table and is good only while the table lives unchanged.
const Asset* find_asset(const AssetTable& table, std::string_view path) {
    for (const Asset& a : table)
        if (a.path == path) return &a;
    return nullptr;
}

void serve_asset(const platform::Socket& s, const Asset& asset) {
    send_response(s, 200, asset.content_type, {}, asset.bytes);
}

}  // namespace brantelo
