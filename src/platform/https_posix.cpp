// One blocking outgoing request with libcurl: the same request and the same failure kinds as the
// Windows build's WinHTTP client.
#include <curl/curl.h>

#include <cstring>
#include <memory>

#include "platform/https.h"

namespace brantelo::platform {

namespace {

constexpr long kReadBufferBytes = 4'096;

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// What the transfer has got to, so that a failure can be named by the step it happened in.
struct Transfer {
    const std::string* body = nullptr;
    std::size_t max_reply_bytes = 0;
    std::size_t sent = 0;
    bool head_complete = false;
    long last_status = 0;
    bool too_large = false;
    std::string reply;
};

std::size_t read_body(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t room = size * count;
    std::size_t left = t->body->size() - t->sent;
    std::size_t n = left < room ? left : room;
    std::memcpy(buffer, t->body->data() + t->sent, n);
    t->sent += n;
    return n;
}

std::size_t read_head_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        // "HTTP/x.y SSS ...": an interim 1xx head is followed by another head.
        std::size_t sp = line.find(' ');
        long status = 0;
        for (std::size_t i = sp == std::string_view::npos ? n : sp + 1;
             i < n && line[i] >= '0' && line[i] <= '9'; ++i)
            status = status * 10 + (line[i] - '0');
        t->last_status = status;
    } else if ((line == "\r\n" || line == "\n") && (t->last_status < 100 || t->last_status >= 200)) {
        t->head_complete = true;
    }
    return n;
}

std::size_t write_reply(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->reply.size() + n > t->max_reply_bytes) {
        t->too_large = true;
        return 0;  // ends the transfer with a write error
    }
    t->reply.append(data, n);
    return n;
}

// libcurl keeps process-wide state that must be set up once before the first handle.
bool curl_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

}  // namespace

Outcome<HttpsReply, HttpsFailure> send_request(const HttpsTarget& target, const std::string& method,
                                               const std::string& full_path,
                                               const std::optional<std::string>& body, int timeout_ms,
                                               std::size_t max_reply_bytes) {
    if (!curl_ready()) return HttpsFailure::setup_failed;
    Easy easy(curl_easy_init());
    if (!easy) return HttpsFailure::setup_failed;
    CURL* c = easy.get();

    HeaderList headers;
    for (const char* h : {"Content-Type: application/x-www-form-urlencoded", "Accept: text/plain",
                          "Expect:"}) {  // "Expect:" only stops libcurl from adding its own
        curl_slist* more = curl_slist_append(headers.get(), h);
        if (!more) return HttpsFailure::setup_failed;
        headers.release();
        headers.reset(more);
    }

    std::string url = std::string(target.secure ? "https://" : "http://") + target.host + ":" +
                      std::to_string(target.port) + full_path;
    Transfer t;
    t.max_reply_bytes = max_reply_bytes;
    std::string no_body;
    t.body = body ? &*body : &no_body;

    bool set = curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_USERAGENT, "Quorvane") == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;  // called on many threads
    set = set && curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_ms)) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms)) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReadBufferBytes) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, read_head_line) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_HEADERDATA, &t) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_reply) == CURLE_OK;
    set = set && curl_easy_setopt(c, CURLOPT_WRITEDATA, &t) == CURLE_OK;
    if (body) {
        set = set && curl_easy_setopt(c, CURLOPT_POST, 1L) == CURLE_OK;
        set = set && curl_easy_setopt(c, CURLOPT_READFUNCTION, read_body) == CURLE_OK;
        set = set && curl_easy_setopt(c, CURLOPT_READDATA, &t) == CURLE_OK;
        set = set && curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                                      static_cast<curl_off_t>(body->size())) == CURLE_OK;
    }
    if (method != (body ? "POST" : "GET"))
        set = set && curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;
    if (!set) return HttpsFailure::setup_failed;

    CURLcode done = curl_easy_perform(c);
    if (done != CURLE_OK) {
        if (t.too_large) return HttpsFailure::reply_too_large;
        if (t.head_complete) return HttpsFailure::reply_incomplete;
        curl_off_t pretransfer = 0;
        bool connected =
            curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK && pretransfer > 0;
        // Once connected and with the whole request handed over, what failed is the wait for the reply
        // (time-out, connection dropped), or the reply had no usable status (libcurl refuses a head
        // without one, or with one below 100, by itself).
        if (connected && t.sent == t.body->size() && done != CURLE_SEND_ERROR) {
            if (done == CURLE_UNSUPPORTED_PROTOCOL || done == CURLE_WEIRD_SERVER_REPLY)
                return HttpsFailure::bad_reply;
            return HttpsFailure::no_reply;
        }
        return HttpsFailure::no_connection;
    }

    long status = 0;
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return HttpsFailure::bad_reply;
    return finished_reply(status, std::move(t.reply), max_reply_bytes);
}

}  // namespace brantelo::platform
