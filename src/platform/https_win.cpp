// One blocking outgoing request with WinHTTP.
#include <windows.h>
#include <winhttp.h>

#include <string>

#include "platform/https.h"
#include "platform/system_library_win.h"
#include "platform/wide_win.h"

namespace brantelo::platform {

namespace {

// The WinHTTP functions, looked up at run time; decltype takes only their types from the header.
// Members are initialised in the order they are declared, so library has to stay first, as the
// lookups below use it.
struct WinHttp {
    HMODULE library = system_library(L"winhttp.dll");
    decltype(&::WinHttpCloseHandle) CloseHandle =
        system_function<decltype(&::WinHttpCloseHandle)>(library, "WinHttpCloseHandle");
    decltype(&::WinHttpOpen) Open = system_function<decltype(&::WinHttpOpen)>(library, "WinHttpOpen");
    decltype(&::WinHttpSetTimeouts) SetTimeouts =
        system_function<decltype(&::WinHttpSetTimeouts)>(library, "WinHttpSetTimeouts");
    decltype(&::WinHttpConnect) Connect =
        system_function<decltype(&::WinHttpConnect)>(library, "WinHttpConnect");
    decltype(&::WinHttpOpenRequest) OpenRequest =
        system_function<decltype(&::WinHttpOpenRequest)>(library, "WinHttpOpenRequest");
    decltype(&::WinHttpSetOption) SetOption =
        system_function<decltype(&::WinHttpSetOption)>(library, "WinHttpSetOption");
    decltype(&::WinHttpSendRequest) SendRequest =
        system_function<decltype(&::WinHttpSendRequest)>(library, "WinHttpSendRequest");
    decltype(&::WinHttpReceiveResponse) ReceiveResponse =
        system_function<decltype(&::WinHttpReceiveResponse)>(library, "WinHttpReceiveResponse");
    decltype(&::WinHttpQueryHeaders) QueryHeaders =
        system_function<decltype(&::WinHttpQueryHeaders)>(library, "WinHttpQueryHeaders");
    decltype(&::WinHttpReadData) ReadData =
        system_function<decltype(&::WinHttpReadData)>(library, "WinHttpReadData");
    bool loaded() const {
        // One missing function makes the whole client unusable, so the request code needs no test
        // before each call.
        return CloseHandle && Open && SetTimeouts && Connect && OpenRequest && SetOption && SendRequest &&
               ReceiveResponse && QueryHeaders && ReadData;
    }
};

const WinHttp& winhttp() {
    // Loaded on first use, once even when several threads arrive together, and kept until the
    // program ends.
    static const WinHttp functions;
    return functions;
}

constexpr DWORD kReadBufferBytes = 4'096;
constexpr wchar_t kHeaders[] = L"Content-Type: application/x-www-form-urlencoded\r\nAccept: text/plain\r\n";

// A WinHTTP handle that closes itself.
class Handle {
public:
    explicit Handle(HINTERNET h) : h_(h) {}
    // A copy would close the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        // A null handle is skipped. That also covers a failed load, where open_session gives null
        // and CloseHandle itself may be missing.
        if (h_) winhttp().CloseHandle(h_);
    }
    explicit operator bool() const { return h_ != nullptr; }
    HINTERNET get() const { return h_; }

private:
    HINTERNET h_;
};

HINTERNET open_session() {
    if (!winhttp().loaded()) return nullptr;
    HINTERNET h = winhttp().Open(L"Quorvane", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0);
    // Where the system refuses the automatic proxy mode, a second try uses the default proxy
    // settings. The last argument 0 makes the session synchronous, so the calls below block.
    if (!h)
        h = winhttp().Open(L"Quorvane", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
    return h;
}

}  // namespace

// Goes from session to connection to request, and each failure is named by the step reached. The
// handles are closed in reverse order on every return, the request before the connection and
// session it came from.
Outcome<HttpsReply, HttpsFailure> send_request(const HttpsTarget& target, const std::string& method,
                                               const std::string& full_path,
                                               const std::optional<std::string>& body, int timeout_ms,
                                               std::size_t max_reply_bytes) {
    Handle session(open_session());
    if (!session) return HttpsFailure::setup_failed;
    // The four limits cover name lookup, connecting, sending and receiving, each on its own, so a
    // whole exchange can last longer than timeout_ms.
    winhttp().SetTimeouts(session.get(), timeout_ms, timeout_ms, timeout_ms, timeout_ms);

    std::wstring host = to_wide(target.host);
    // Makes only a handle and doesn't contact the server yet, so a failure here is one of setup.
    // An unreachable host shows up at SendRequest.
    Handle connection(winhttp().Connect(session.get(), host.c_str(), target.port, 0));
    if (!connection) return HttpsFailure::setup_failed;

    std::wstring verb = to_wide(method);
    std::wstring path = to_wide(full_path);
    Handle request(winhttp().OpenRequest(connection.get(), verb.c_str(), path.c_str(), nullptr,
                                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         target.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return HttpsFailure::setup_failed;

    // Set before sending, so that a redirect such as 302 comes back to the caller as the reply.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    winhttp().SetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);

    LPVOID data = WINHTTP_NO_REQUEST_DATA;
    DWORD length = 0;
    if (body && !body->empty()) {
        // The API asks for a non-const pointer but only reads from it. The bytes belong to the
        // caller and aren't copied here.
        data = const_cast<char*>(body->data());
        length = static_cast<DWORD>(body->size());
    }
    // The length -1 lets WinHTTP measure the null-terminated headers itself. Giving the body
    // length as the total too says that no more data will follow.
    if (!winhttp().SendRequest(request.get(), kHeaders, static_cast<DWORD>(-1L), data, length, length, 0))
        return HttpsFailure::no_connection;
    if (!winhttp().ReceiveResponse(request.get(), nullptr)) return HttpsFailure::no_reply;

    DWORD status = 0;
    DWORD status_size = sizeof status;
    // The number flag yields a DWORD instead of text.
    if (!winhttp().QueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX))
        return HttpsFailure::bad_reply;
    // Tested before the body is read, so a reply without a usable status is not reported as too
    // large or incomplete.
    if (status < 100 || status > 599) return HttpsFailure::bad_reply;

    // Some WinHTTP versions end a body cut short by the server as if it were complete.
    std::optional<std::uint64_t> declared;
    DWORD reply_length = 0;
    DWORD length_size = sizeof reply_length;
    // A reply need not declare its length, as with chunked encoding; declared then stays empty and
    // finished_reply skips the comparison.
    if (winhttp().QueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &reply_length, &length_size,
                               WINHTTP_NO_HEADER_INDEX))
        declared = reply_length;

    std::string reply;
    char buffer[kReadBufferBytes];
    for (;;) {
        DWORD got = 0;
        if (!winhttp().ReadData(request.get(), buffer, kReadBufferBytes, &got))
            return HttpsFailure::reply_incomplete;
        if (got == 0) break;
        reply.append(buffer, got);
        // Tested after each piece, so the reply never exceeds the limit by more than one buffer.
        // With a limit of 10000 and full pieces, it stops at the third, at 12288 bytes.
        if (reply.size() > max_reply_bytes) return HttpsFailure::reply_too_large;
    }
    // Catches a body that ended early without a read error: 500 bytes received with 800 declared
    // becomes reply_incomplete.
    return finished_reply(static_cast<long>(status), std::move(reply), max_reply_bytes, declared);
}

}  // namespace brantelo::platform
