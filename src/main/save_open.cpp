// Saving workbooks to the Downloads folder and opening the ones saved in this run.
#include <mutex>
#include <string>

#include "../platform/files.h"
#include "../platform/shell.h"
#include "file_names.h"
#include "handlers.h"
#include "text.h"

namespace brantelo {

namespace {

// 64 * 1024 * 1024 bytes, or 64 MiB.
constexpr std::uint64_t kSaveBodyLimit = 67'108'864;

}  // namespace

// Works in stages, each of which answers and returns on failure: body, content, folder, free name,
// write, record. Nothing is created on disk until the body has been read in full and accepted as a
// workbook.
void handle_save(const platform::Socket& s, HostState& st, const Request& r) {
    BodyResult body = read_body(s, r, kSaveBodyLimit);
    if (!body.ok) return send_text(s, body.status, body.message);
    if (!looks_like_workbook(body.body)) return send_text(s, 415, "Это не файл Excel");

    // A missing name parameter is cleaned as an empty string, so it takes the same path as a name
    // sent empty.
    std::string base = clean_base_name(query_param(r.query, "name").value_or(""));

    std::optional<std::string> folder = platform::downloads_folder();
    if (!folder) return send_text(s, 500, "Не найдена папка «Загрузки»");
    if (!platform::create_folders(*folder)) return send_text(s, 500, "Нет доступа к папке «Загрузки»");

    // The file system's create-only-if-absent step decides which name is free, so that two saves at
    // the same moment never share one; no lock is involved.
    platform::File file;
    std::string path;
    bool created = false;
    // Both ends count, so up to kNumberedVariants + 1 names are tried. Only a name already taken
    // leads to the next one; any other failure ends the search at once.
    for (int n = 0; n <= kNumberedVariants && !created; ++n) {
        path = platform::join_path(*folder, candidate_file_name(base, n));
        switch (platform::create_new_file(path, file)) {
            case platform::CreateResult::created:
                created = true;
                break;
            case platform::CreateResult::exists:
                break;
            case platform::CreateResult::failed:
                return send_text(s, 500, "Не удалось создать файл в папке «Загрузки»");
        }
    }
    if (!created) return send_text(s, 500, "Слишком много файлов с таким именем");

    if (!platform::write_all(file, body.body.data(), body.body.size())) {
        // Closed before deleting, since some systems refuse to delete a file that is still open.
        // The delete keeps a half-written workbook from staying in the folder.
        file.close();
        platform::delete_file(path);
        return send_text(s, 500, "Не удалось записать файл");
    }
    if (!valid_utf8(path)) return send_text(s, 500, "Не удалось записать файл");

    {
        std::lock_guard lock(st.saved_mutex);
        // Recorded before the reply goes out, so that a client that asks to open the file at once
        // finds it in the set.
        st.saved_paths.insert(path);
    }
    send_response(s, 200, kJson, {}, "{\"path\":" + json_text(path) + "}");
    // The file handle closes here, after the reply has gone out.
}

// Opens only paths that handle_save has recorded in this run, compared as exact strings; the
// client must send back the path just as the save reply gave it.
void handle_open(const platform::Socket& s, HostState& st, const Request& r) {
    std::string mode = query_param(r.query, "mode").value_or("");
    std::string path = query_param(r.query, "path").value_or("");

    bool saved;
    {
        std::lock_guard lock(st.saved_mutex);
        // The lock covers the lookup alone, so a slow shell call does not hold up saves.
        saved = st.saved_paths.contains(path);
    }
    // Checked before the disk, so an unrecorded path gets 403 whether or not such a file exists.
    if (!saved) return send_text(s, 403, "Этот файл программа не сохраняла");
    if (!platform::is_regular_file(path))
        return send_text(s, 404, "Файл не найден: возможно, его переместили или удалили");

    bool started;
    if (mode == "file") {
        started = platform::shell_open(path);
    } else if (mode == "folder") {
        started = platform::show_in_folder(path);
    } else {
        // A missing mode arrives here as an empty string.
        return send_text(s, 400, "Неизвестный режим");
    }
    if (!started) return send_text(s, 500, "Не удалось открыть");
    send_text(s, 200, "ok");
}

}  // namespace brantelo
