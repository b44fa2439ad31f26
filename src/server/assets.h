// The page files: the built-in table, content types by extension, the overlay of an update, serving.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http.h"
#include "server/version.h"

namespace brantelo {

struct Asset {
    std::string path;
    std::string_view bytes;                    // built-in bytes, or a view of `owned`
    std::shared_ptr<const std::string> owned;  // set for files that came with an update
    std::string content_type;
};

using AssetTable = std::vector<Asset>;

// One file carried by an update: its name (e.g. "app.css") and bytes.
struct UpdateEntry {
    std::string name;
    std::shared_ptr<const std::string> data;
};

// A new table with the six built-in files, in order, referring to the stored bytes.
AssetTable builtin_assets();

// The built-in table with the update's files laid over it.
AssetTable overlay(const std::vector<UpdateEntry>& entries);

const Asset* find_asset(const AssetTable& table, std::string_view path);

// The 200 response of a page file; its bytes are not copied.
Response asset_response(const Asset& asset);

struct UpdateInForce {
    Version version;
    std::string file;
    std::string note;
};

// What the served page refers to; replaced as a whole, never changed in place.
struct PageData {
    AssetTable assets;
    Version page_version = kProgramVersion;
    std::optional<UpdateInForce> update;
};

}  // namespace brantelo
