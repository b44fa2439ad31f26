// The handlers answer without a socket: each gives back its one response, which the route table sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "actions/prefs.h"
#include "actions/save.h"
#include "actions/support.h"
#include "actions/support_form.h"
#include "actions/update.h"
#include "app/host_state.h"
#include "platform/files.h"
#include "server/assets.h"

using namespace brantelo;

namespace {

// Parameters go in the query already encoded, as the caller must do for itself; the body holds the
// raw bytes.
Request post(std::string path, std::string query, std::string body = {}) {
    Request r;
    r.method = "POST";
    r.path = std::move(path);
    r.query = std::move(query);
    r.body = std::move(body);
    return r;
}

// Also demands that no extra headers are set, which expect_json leaves unchecked. The text is read
// through bytes(), since a response may point at text stored elsewhere instead of holding it in
// body.
void expect_text(const Response& got, int status, std::string_view body) {
    EXPECT_EQ(got.status, status);
    EXPECT_EQ(got.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(got.bytes(), body);
    EXPECT_EQ(got.headers, "");
}

void expect_json(const Response& got, int status, std::string_view body) {
    EXPECT_EQ(got.status, status);
    EXPECT_EQ(got.content_type, "application/json; charset=utf-8");
    EXPECT_EQ(got.bytes(), body);
}

}  // namespace

TEST(Handlers, SaveRefusesWhatIsNotAWorkbookBeforeTouchingAnyFolder) {
    ActionState st;
    expect_text(handle_save(post("/save", "name=x", "not a zip file"), st), 415, "Это не файл Excel");
    // A refused body must not be recorded, because handle_open admits files by this list.
    EXPECT_TRUE(st.saved_paths.empty());
}

TEST(Handlers, OpenAnswersOnlyForFilesSavedInThisRun) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brantelo-handlers-test";
    std::filesystem::create_directories(folder);
    const std::string present = platform::join_path(folder.string(), "present.xlsx");
    const std::string gone = platform::join_path(folder.string(), "gone.xlsx");
    ASSERT_TRUE(platform::replace_file(present, "PK"));
    // Clears a leftover from an interrupted run; removing a file that does not exist is no error.
    std::filesystem::remove(gone);

    ActionState st;
    // Both paths count as saved in this run, though one has no file behind it. That separates "not
    // on the list" from "on the list but gone".
    st.saved_paths = {present, gone};
    // The path is encoded because the temporary folder's name may hold characters that would break
    // up the query.
    const auto open = [&](const std::string& mode, const std::string& path) {
        return handle_open(post("/open", "mode=" + mode + "&path=" + form_encode(path)), st);
    };
    // This file does not exist either, yet the answer is 403 and not 404: the list is consulted
    // before the disk, so the reply does not tell whether an unlisted file exists.
    expect_text(open("file", platform::join_path(folder.string(), "other.xlsx")), 403,
                "Этот файл программа не сохраняла");
    expect_text(open("file", gone), 404, "Файл не найден: возможно, его переместили или удалили");
    // The file is listed and present, which leaves the mode as the one reason to refuse.
    expect_text(open("print", present), 400, "Неизвестный режим");
    std::filesystem::remove_all(folder);
}

TEST(Handlers, UpdateRefusesBytesThatAreNoUpdateFile) {
    ServerState server;
    // The page is a shared pointer to const data, so a change of page means putting a new object
    // in its place, not editing this one.
    server.page = std::make_shared<const PageData>(PageData{builtin_assets(), kProgramVersion, std::nullopt});
    const Response got = handle_update(post("/update", "", "no update file at all"), server);
    expect_text(got, 422, "Обновление не принято: это не файл обновления программы.");
    // The refused bytes leave the page without an update.
    EXPECT_FALSE(server.page->update);
}

TEST(Handlers, VersionNamesTheProgramThePageAndTheRefusedFiles) {
    ServerState server;
    server.page = std::make_shared<const PageData>(PageData{builtin_assets(), kProgramVersion, std::nullopt});
    ActionState st;
    st.refused = {{"old.qvrupd", "файл обновления повреждён"}};
    const Response got = handle_version(Request{}, server, st);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.content_type, "application/json; charset=utf-8");
    const std::string version = kProgramVersion.text();
    // Just the two ends of the reply are compared, so what lies between them can change without
    // breaking this test. Program and page show the same version because the page was built with
    // kProgramVersion and no update.
    EXPECT_TRUE(got.body.starts_with("{\"program\":\"" + version + "\",\"page\":\"" + version +
                                     "\",\"api\":2,\"update\":null,"))
        << got.body;
    // No support address is set here, and the reply says so.
    EXPECT_TRUE(
        got.body.ends_with(",\"skipped\":[{\"file\":\"old.qvrupd\",\"reason\":\"файл обновления "
                           "повреждён\"}],\"support\":false}"))
        << got.body;
}

TEST(Handlers, SupportAnswersInJson) {
    ActionState st;
    ServerState server;
    // A fresh state has nothing to wait for.
    expect_json(handle_support_get(Request{}, st), 200, "{\"wait\":0}");
    // The address is valid once "%40" is decoded, and the body has text; what is missing is the
    // subject, and the message asks for it.
    expect_json(handle_support_post(post("/support", "email=a%40b.ru", "text"), server, st), 400,
                "{\"error\":\"bad_input\",\"message\":\"Выберите, о чём письмо.\"}");
    // A body the route could not read is refused in the same form, with the body reader's status.
    expect_json(support_body_refused({411, "Не указан размер файла"}), 411,
                "{\"error\":\"too_large\",\"message\":\"Письмо или файл слишком большие. Приложить можно "
                "до 10 МБ.\"}");
}

TEST(Handlers, PrefsScriptIsJavaScript) {
    ActionState st;
    st.prefs.theme = "dark";
    const Response got = handle_prefs_js(Request{}, st);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.content_type, "text/javascript; charset=utf-8");
    // Compares with prefs_script for the same settings, so this test pins the wrapping of the
    // script and not its wording.
    EXPECT_EQ(got.body, prefs_script(st.prefs));
}

TEST(Handlers, PageFileIsAnsweredFromItsOwnBytes) {
    // Lays one update file over the built-in page. The checks below rely on the order of the
    // result: the built-in HTML page first, the style sheet from the update second.
    const AssetTable table = overlay({{"app.css", std::make_shared<const std::string>("p{}")}});
    const Response builtin = asset_response(table[0]);
    EXPECT_EQ(builtin.status, 200);
    EXPECT_EQ(builtin.content_type, "text/html; charset=utf-8");
    EXPECT_EQ(builtin.bytes().data(), table[0].bytes.data());  // sent where it lies, not copied
    EXPECT_EQ(builtin.bytes().size(), table[0].bytes.size());
    EXPECT_EQ(builtin.headers, "");

    Response updated = asset_response(table[1]);
    EXPECT_EQ(updated.content_type, "text/css; charset=utf-8");
    EXPECT_EQ(updated.bytes(), "p{}");
    // The response keeps an update's bytes alive, even once the page they came with is gone.
    EXPECT_EQ(updated.owner, table[1].owned);
    // The view and the owner refer to the same buffer, so holding the owner is enough to keep the
    // view valid.
    EXPECT_EQ(updated.bytes().data(), updated.owner->data());
}
