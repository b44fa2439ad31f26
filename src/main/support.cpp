// Support messages: /support tells the Page how long to wait, and forwards one message to the maker's
// service with a limit of one message per five minutes per computer.
#include <chrono>
#include <mutex>
#include <string>

#include "../net/service_address.h"
#include "../platform/https.h"
#include "handlers.h"
#include "support_form.h"
#include "text.h"
#include "version.h"

namespace brantelo {

namespace {

// A clock set before 1970 gives 0 here; casting the negative count instead would turn it into a
// huge time.
std::uint64_t now_seconds() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

// Sends an error as JSON. The code and message get no quotes here, so json_text has to supply them
// along with the escaping. The "wait" field is left out altogether when no wait is given, which
// differs from sending 0.
void refuse(const platform::Socket& s, int status, std::string_view code, std::string_view message,
            std::optional<std::uint64_t> wait = std::nullopt) {
    std::string json = "{\"error\":" + json_text(code) + ",\"message\":" + json_text(message);
    if (wait) json += ",\"wait\":" + std::to_string(*wait);
    json += "}";
    send_response(s, status, kJson, {}, json);
}

}  // namespace

void handle_support_get(const platform::Socket& s, HostState& st, const Request&) {
    std::uint64_t wait;
    {
        // The lock covers only the reading of support_last. The response goes out after it is
        // released, so a slow client cannot hold up other users of the preferences.
        std::lock_guard lock(st.prefs_mutex);
        wait = support_wait(st.prefs.support_last, now_seconds());
    }
    send_response(s, 200, kJson, {}, "{\"wait\":" + std::to_string(wait) + "}");
}

// The fields arrive in the query and the body holds the text directly followed by the attachment.
// Each check answers and returns at the first failure, and all local checks come before the
// service is contacted. The waiting time is recorded only after the service has answered.
void handle_support_post(const platform::Socket& s, HostState& st, const Request& r) {
    BodyResult read = read_body(s, r, kSupportBodyLimit);
    if (!read.ok)
        return refuse(s, read.status, "too_large",
                      "Письмо или файл слишком большие. Приложить можно до 10 МБ.");
    const std::string& body = read.body;

    std::optional<std::string> kind = query_param(r.query, "kind");
    if (!kind || (*kind != "file" && *kind != "other"))
        return refuse(s, 400, "bad_input", "Выберите, о чём письмо.");

    // A missing address is handled like an empty one, so normalize_email alone decides whether
    // that is acceptable.
    std::optional<std::string> email = normalize_email(query_param(r.query, "email").value_or(""));
    if (!email) return refuse(s, 400, "bad_email", "Проверьте адрес e-mail для ответа.");

    std::string lang = query_param(r.query, "lang").value_or("");

    std::uint64_t wait;
    {
        std::lock_guard lock(st.prefs_mutex);
        wait = support_wait(st.prefs.support_last, now_seconds());
    }
    if (wait > 0) return refuse(s, 429, "too_often", too_often_message(wait), wait);

    std::optional<std::string> tlen_text = query_param(r.query, "tlen");
    std::optional<std::uint64_t> tlen = tlen_text ? parse_u64(*tlen_text, true) : std::nullopt;
    // tlen counts bytes of the body, not characters. It must not exceed the body size, because
    // substr throws when its start lies past the end. With a body of 120 bytes, tlen=100 gives 100
    // bytes of text and a 20-byte file; tlen=120 leaves an empty file, which means no attachment.
    if (!tlen || *tlen < 1 || *tlen > kSupportTextLimit || *tlen > body.size())
        return refuse(s, 400, "bad_input", "Опишите проблему (не длиннее 4000 знаков).");
    std::string_view text = std::string_view(body).substr(0, *tlen);
    // This also catches a tlen that cuts a multi-byte character in two.
    if (!valid_utf8(text)) return refuse(s, 400, "bad_input", "Текст письма повреждён.");

    std::string_view file = std::string_view(body).substr(*tlen);
    if (file.size() > kSupportFileLimit)
        return refuse(s, 413, "too_large", "Файл слишком большой. Приложить можно до 10 МБ.");

    std::string name;
    // The name matters only with an attachment; without one it stays empty even if the query
    // carries a name.
    if (!file.empty()) {
        std::optional<std::string> cleaned = clean_attachment_name(query_param(r.query, "name").value_or(""));
        if (!cleaned)
            return refuse(s, 400, "bad_file",
                          "Этот тип файла приложить нельзя. Подойдут PDF, HTML, PNG, JPG, XLSX и TXT.");
        name = std::move(*cleaned);
    }

    std::optional<ServiceAddress> address = read_service_address();
    if (!address)
        return refuse(s, 503, "not_configured",
                      "В этой сборке программы не указан адрес сервера. Скачайте программу с сайта заново.");

    // The shared_ptr keeps this page's data alive while its version is read, even if another
    // thread installs a new page. Without a page, the program's own version stands in for the page
    // version.
    std::shared_ptr<const PageData> page = st.current_page();
    SupportMessage message{
        *kind,
        *email,
        lang,
        kProgramVersion.text() + " / " + (page ? page->page_version : kProgramVersion).text(),
        std::string(text),
        name,
        file};
    std::optional<std::string> form = support_form(message);

    // No lock is held here: the exchange may take minutes.
    platform::HttpsResult answer =
        platform::send_request({address->host, address->port, address->secure}, "POST",
                               address->base_path + std::string(kSupportPath), form, kSupportTimeoutMs);
    if (!answer.ok)
        return refuse(s, 503, "offline", "Нет связи с сервером. Проверьте интернет и попробуйте ещё раз.");

    if (answer.status == 200) {
        {
            std::lock_guard lock(st.prefs_mutex);
            // Only a 200 starts the local waiting time this way, so a failed attempt does not use
            // up the user's message. The time is read anew because the exchange may have taken
            // minutes since the first check.
            st.prefs.support_last = now_seconds();
            save_prefs_locked(st.prefs);
        }
        return send_response(s, 200, kJson, {}, "{\"ok\":true,\"wait\":300}");
    }

    ServiceRefusal refusal = read_service_refusal(answer.status, answer.body);
    if (answer.status == 429 && refusal.wait) {
        std::lock_guard lock(st.prefs_mutex);
        // The service's own wait is turned into a matching support_last, so later requests are
        // held back by the local check without asking the service again.
        st.prefs.support_last = support_last_for_wait(now_seconds(), *refusal.wait);
        save_prefs_locked(st.prefs);
    }
    refuse(s, refusal.status, refusal.code, refusal.message, refusal.wait);
}

}  // namespace brantelo
