// Support messages: /support tells the Page how long to wait, and forwards one message to the maker's
// service with a limit of one message per five minutes per computer.
#include "actions/support.h"

#include <chrono>
#include <mutex>
#include <string>
#include <utility>

#include "actions/limits.h"
#include "actions/messages.h"
#include "actions/prefs.h"
#include "actions/support_address.h"
#include "actions/support_form.h"
#include "actions/support_request.h"
#include "base/json.h"
#include "platform/https.h"
#include "server/version.h"

namespace brantelo {

namespace {

// Uses the wall clock, not the steady one, because the value is kept in prefs.txt and must still
// mean the same after a restart. A clock set before 1970 gives 0 instead of a negative count
// turned into a huge unsigned one.
std::uint64_t now_seconds() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

// Code and message pass through json_text, which supplies their quotes. "wait" is written only
// when the refusal has one.
Response refuse(const SupportRefusal& r) {
    std::string json = "{\"error\":" + json_text(r.code) + ",\"message\":" + json_text(r.message);
    if (r.wait) json += ",\"wait\":" + std::to_string(*r.wait);
    json += "}";
    return json_response(r.status, std::move(json));
}

// Takes prefs_mutex itself, so a caller must not already hold it: std::mutex is not recursive.
std::uint64_t wait_now(ActionState& st) {
    std::lock_guard lock(st.prefs_mutex);
    return support_wait(st.prefs.support_last, now_seconds());
}

}  // namespace

Response handle_support_get(const Request&, ActionState& st) {
    return json_response(200, "{\"wait\":" + std::to_string(wait_now(st)) + "}");
}

// Keeps the body reader's status but replaces its message with the form's own text.
Response support_body_refused(const Refusal& r) {
    return refuse({r.status, "too_large", std::string(msg::kSupportTooLarge), {}});
}

// Checks the form and the remaining wait, finds the service, then sends. support_last moves only
// on a 200, or on a 429 that names a wait, so a failed attempt costs the user no waiting time.
Response handle_support_post(const Request& r, const ServerState& server, ActionState& st) {
    Outcome<SupportRequest, SupportRefusal> request = read_support_request(r.query, r.body, wait_now(st));
    if (!request) return refuse(request.failure());

    std::optional<ServiceAddress> address = read_service_address();
    if (!address) return refuse({503, "not_configured", std::string(msg::kSupportNotConfigured), {}});

    // The page in force is set before the server starts and only ever replaced, never cleared.
    const std::shared_ptr<const PageData> page = server.current_page();
    // The fields are filled by position, so their order must follow the declaration of
    // SupportMessage. The version text joins the program's version and that of the page in force.
    SupportMessage message{request->kind,
                           request->email,
                           request->lang,
                           kProgramVersion.text() + " / " + page->page_version.text(),
                           std::string(request->text),
                           request->name,
                           request->file};
    std::optional<std::string> form = support_form(message);

    // No lock is held here: the exchange may take minutes.
    Outcome<platform::HttpsReply, platform::HttpsFailure> answer = platform::send_request(
        {address->host, address->port, address->secure}, "POST",
        address->base_path + std::string(kSupportPath), form, kSupportTimeoutMs, kMaxSupportReplyBytes);
    // Every kind of exchange failure gets this one reply, and support_last stays as it was.
    if (!answer) return refuse({503, "offline", std::string(msg::kSupportOffline), {}});

    if (answer->status == 200) {
        {
            // The lock covers both the change and the file write, as save_prefs_locked requires.
            // The time is read afresh, since the exchange may have taken up to kSupportTimeoutMs
            // (three minutes).
            std::lock_guard lock(st.prefs_mutex);
            st.prefs.support_last = now_seconds();
            save_prefs_locked(st.prefs);
        }
        return json_response(200, "{\"ok\":true,\"wait\":" + std::to_string(kSupportIntervalSeconds) + "}");
    }

    // Any status but 200 counts as a refusal, other 2xx codes included.
    SupportRefusal refusal = read_service_refusal(answer->status, answer->body);
    // The service keeps its own count. Its wait is turned into a matching support_last and stored,
    // so that later requests here take it into account, even after a restart.
    if (answer->status == 429 && refusal.wait) {
        std::lock_guard lock(st.prefs_mutex);
        st.prefs.support_last = support_last_for_wait(now_seconds(), *refusal.wait);
        save_prefs_locked(st.prefs);
    }
    return refuse(refusal);
}

}  // namespace brantelo
