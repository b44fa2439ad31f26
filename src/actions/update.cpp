// Which update is in force: the start-up scan of the update folders, `/update` and `/version`.
#include "actions/update.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/limits.h"
#include "actions/messages.h"
#include "actions/support_address.h"
#include "actions/update_check.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/files.h"

namespace brantelo {

namespace {

// The update folders in order; a folder whose location is unknown is left out.
std::vector<std::string> update_folders() {
    std::vector<std::string> folders;
    if (auto program = platform::program_folder()) folders.push_back(*program);
    if (auto data = platform::user_data_folder()) folders.push_back(platform::join_path(*data, "updates"));
    return folders;
}

// The extension after the last full stop (not a leading one) is "qvrupd" in any letter case.
bool has_update_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    return ascii_lower(name.substr(dot + 1)) == "qvrupd";
}

std::shared_ptr<const PageData> builtin_page() {
    auto page = std::make_shared<PageData>();
    page->assets = builtin_assets();
    return page;
}

std::shared_ptr<const PageData> page_from(const CheckedUpdate& u, std::string file) {
    auto page = std::make_shared<PageData>();
    page->assets = overlay(u.entries);
    page->page_version = u.version;
    page->update = UpdateInForce{u.version, std::move(file), u.note};
    return page;
}

// Stores the bytes in the first update folder that takes them; the full path, or none.
std::optional<std::string> store_update(const std::string& file_name, std::string_view bytes) {
    for (const std::string& folder : update_folders()) {
        if (!platform::create_folders(folder)) continue;
        const std::string path = platform::join_path(folder, file_name);
        if (platform::replace_file(path, bytes)) return path;
    }
    return std::nullopt;
}

}  // namespace

StartupPage startup_page(bool no_updates) {
    StartupPage result{builtin_page(), {}};
    if (no_updates) return result;

    struct Candidate {
        CheckedUpdate update;
        std::string file;
    };
    std::optional<Candidate> best;
    std::size_t examined = 0;
    bool limit_reached = false;
    for (const std::string& folder : update_folders()) {
        if (limit_reached) break;
        auto entries = platform::list_folder(folder);
        if (!entries) continue;
        for (const platform::DirEntry& e : *entries) {
            if (!has_update_extension(e.name) || !e.regular) continue;
            if (examined == kMaxUpdateFilesExamined) {
                limit_reached = true;  // later folders are not looked at either
                break;
            }
            ++examined;
            if (e.size > kMaxUpdateBytes) {
                result.refused.push_back({e.name, std::string(refusal_text(UpdateRefusal::too_large))});
                continue;
            }
            // Opened by the name the file system gave; the readable name is only for messages.
            auto bytes = platform::read_file(platform::join_path(folder, e.exact_name));
            if (!bytes) {
                result.refused.push_back({e.name, std::string(refusal_text(UpdateRefusal::damaged))});
                continue;
            }
            Outcome<CheckedUpdate, UpdateFault> check = check_update(*bytes, builtin_update_key());
            if (!check) {
                result.refused.push_back({e.name, check.failure().message});
                continue;
            }
            if (check->version <= kProgramVersion) continue;  // the built-in page is as new
            if (!best || check->version > best->update.version) best = Candidate{std::move(*check), e.name};
        }
    }
    if (best) result.page = page_from(best->update, best->file);
    return result;
}

Response handle_version(const Request&, const ServerState& server, const ActionState& st) {
    const std::shared_ptr<const PageData> page = server.current_page();
    std::string json = "{\"program\":" + json_text(kProgramVersion.text()) +
                       ",\"page\":" + json_text(page->page_version.text()) +
                       ",\"api\":" + std::to_string(kApiLevel) + ",\"update\":";
    if (page->update) {
        json += "{\"version\":" + json_text(page->update->version.text()) +
                ",\"file\":" + json_text(page->update->file) + ",\"note\":" + json_text(page->update->note) +
                "}";
    } else {
        json += "null";
    }
    json += ",\"skipped\":[";
    for (std::size_t i = 0; i < st.refused.size(); ++i) {
        if (i) json += ",";
        json += "{\"file\":" + json_text(st.refused[i].file) +
                ",\"reason\":" + json_text(st.refused[i].reason) + "}";
    }
    // Whether a support address is set, so that the support form can say at once when it is not.
    json += "],\"support\":";
    json += read_service_address() ? "true}" : "false}";
    return json_response(200, std::move(json));
}

Response handle_update(const Request& r, ServerState& st) {
    const std::string& body = r.body;
    Outcome<CheckedUpdate, UpdateFault> check = check_update(body, builtin_update_key());
    if (!check) return text_response(422, msg::update_not_accepted(check.failure().message));
    const CheckedUpdate& update = *check;

    // Held from the version comparison to the swap, so that simultaneous installations follow one
    // another; the reply is sent after the lock is released.
    int status = 0;
    std::string reply;
    {
        std::unique_lock lock(st.page_mutex);
        const Version in_force = st.page->page_version;
        if (update.version <= in_force) {
            status = 409;
            reply = msg::update_not_needed(update.version.text(), in_force.text());
        } else {
            const std::string file_name = msg::stored_update_name(update.version.text());
            if (auto path = store_update(file_name, body)) {
                st.page = page_from(update, file_name);
                status = 200;
                reply = "{\"version\":" + json_text(update.version.text()) +
                        ",\"note\":" + json_text(update.note) + ",\"path\":" + json_text(*path) + "}";
            } else {
                status = 500;
                reply = std::string(msg::kCannotStoreUpdate);
            }
        }
    }
    if (status == 200) return json_response(200, std::move(reply));
    return text_response(status, reply);
}

}  // namespace brantelo
