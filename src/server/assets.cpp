#include "server/assets.h"

#include <utility>

#include "server/content_types.h"
#include "server/embedded_assets.h"
#include "server/http.h"

namespace brantelo {

AssetTable builtin_assets() {
    AssetTable table;
    table.reserve(kEmbeddedFileCount);
    for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
        const EmbeddedFile& f = kEmbeddedFiles[i];
        std::string_view bytes(f.data, f.size);
        table.push_back(
            {f.path, bytes, nullptr, std::string(content_type_for(f.name).value_or(kOctetStream))});
    }
    return table;
}

AssetTable overlay(const std::vector<UpdateEntry>& entries) {
    AssetTable table = builtin_assets();
    for (const UpdateEntry& e : entries) {
        std::string path = e.name == "index.html" ? std::string("/") : "/" + e.name;
        std::string type(content_type_for(e.name).value_or(kOctetStream));
        std::string_view bytes = e.data ? std::string_view(*e.data) : std::string_view{};
        Asset* existing = nullptr;
        for (Asset& a : table)
            if (a.path == path) existing = &a;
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

const Asset* find_asset(const AssetTable& table, std::string_view path) {
    for (const Asset& a : table)
        if (a.path == path) return &a;
    return nullptr;
}

Response asset_response(const Asset& asset) {
    Response r;
    r.content_type = asset.content_type;
    r.file = asset.bytes;
    r.owner = asset.owned;
    return r;
}

}  // namespace brantelo
