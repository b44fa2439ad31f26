// Saving workbooks to the Downloads folder and opening the ones saved in this run.
#include "actions/save.h"

#include <mutex>
#include <string>

#include "actions/limits.h"
#include "actions/messages.h"
#include "actions/save_names.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace brantelo {

namespace {

std::string_view new_file_message(platform::NewFileFailure failure) {
    switch (failure) {
        case platform::NewFileFailure::all_taken:
            return msg::kTooManyNamesakes;
        case platform::NewFileFailure::cannot_write:
            return msg::kCannotWrite;
        case platform::NewFileFailure::no_name:
        case platform::NewFileFailure::cannot_create:
            break;
    }
    return msg::kCannotCreate;
}

}  // namespace

Response handle_save(const Request& r, ActionState& st) {
    const std::string& body = r.body;
    if (!looks_like_workbook(body)) return text_response(415, msg::kNotAWorkbook);

    std::string base = clean_base_name(query_param(r.query, "name").value_or(""));

    Outcome<std::string, platform::FolderFailure> folder = platform::downloads_folder();
    // A folder whose path cannot be given as UTF-8 gets the reply of a path that cannot be, before any
    // file is made in it.
    if (!folder)
        return text_response(500, folder.failure() == platform::FolderFailure::not_found ? msg::kNoDownloads
                                                                                         : msg::kCannotWrite);
    if (!platform::create_folders(*folder)) return text_response(500, msg::kDownloadsNoAccess);

    // The body is written whole to a temporary file first and given its name in one step that never
    // replaces a file, so that a crash leaves no torn workbook under a real name; that step decides
    // which name is free, so two saves at the same moment never share one, and no lock is involved.
    // A name is shortened until the system can hold it: a long name of three- and four-byte characters
    // passes the file system's name limit on Linux, and on Windows a deep Downloads folder the path limit.
    const auto fits = [&](const std::string& name) { return platform::file_name_fits(*folder, name); };
    Outcome<std::string, platform::NewFileFailure> saved = platform::write_new_file(
        *folder, body, kMaxNumberedVariants + 1, [&](int n) { return fitting_file_name(base, n, fits); });
    if (!saved) return text_response(500, new_file_message(saved.failure()));
    const std::string& path = *saved;
    if (!valid_utf8(path)) return text_response(500, msg::kCannotWrite);

    {
        std::lock_guard lock(st.saved_mutex);
        st.saved_paths.insert(path);
    }
    return json_response(200, "{\"path\":" + json_text(path) + "}");
}

Response handle_open(const Request& r, ActionState& st) {
    std::string mode = query_param(r.query, "mode").value_or("");
    std::string path = query_param(r.query, "path").value_or("");

    bool saved;
    {
        std::lock_guard lock(st.saved_mutex);
        saved = st.saved_paths.contains(path);
    }
    if (!saved) return text_response(403, msg::kNotSavedHere);
    if (!platform::is_regular_file(path)) return text_response(404, msg::kFileGone);

    bool started;
    if (mode == "file") {
        started = platform::shell_open(path);
    } else if (mode == "folder") {
        started = platform::show_in_folder(path);
    } else {
        return text_response(400, msg::kUnknownMode);
    }
    if (!started) return text_response(500, msg::kCannotOpen);
    return text_response(200, "ok");
}

}  // namespace brantelo
