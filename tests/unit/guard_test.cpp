/*
 * Checks how judge_request and action_allowed rule on requests built by hand, and which route
 * decide_route picks for a method and path. The guard tests fill a ServerState with one fixed key,
 * token and address, then compare verdicts without opening a socket. The route tests compare
 * addresses of Route objects, so they ask which row was chosen, not whether two rows look alike.
 * An accepted launch key is spent in the state, so in the launch tests the order of the calls
 * matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/routes.h"
#include "server/guard.h"

using namespace brantelo;

namespace {

// One repeated letter makes near misses easy to build by changing or adding a single character.
// The key and the token use different letters, so neither can pass for the other.
const std::string kKey(64, 'a');
const std::string kToken(64, 'b');

// Leaves launch_key_used as constructed, so a test that makes its own state starts with an unspent
// key. The port is repeated in the host, the origin and the cookie name, and again in kHost and
// kCookie below; change them together.
void fill(ServerState& st) {
    st.port = 5000;
    st.expected_host = "127.0.0.1:5000";
    st.expected_origin = "http://127.0.0.1:5000";
    st.launch_key = kKey;
    st.cookie_name = "qvrs_5000";
    st.session_token = kToken;
}

// Nothing is parsed or normalised here: the query comes without its "?", and the tests write
// header names in lower case.
Request request(std::string method, std::string path, std::string query, std::vector<Header> headers) {
    Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.query = std::move(query);
    r.headers = std::move(headers);
    return r;
}

const Header kHost{"host", "127.0.0.1:5000"};
// Built from kToken, which must stay defined above it: globals of one source file are initialised
// in the order they are written.
const Header kCookie{"cookie", "qvrs_5000=" + kToken};

}  // namespace

TEST(Guard, ComparesSecretsWhole) {
    EXPECT_TRUE(equal_secret(kKey, kKey));
    EXPECT_FALSE(equal_secret(kKey, kKey + "a"));
    // Same length as the key and different in the last character alone, so a comparison that
    // stopped early would be caught.
    EXPECT_FALSE(equal_secret(kKey, std::string(63, 'a') + "b"));
    EXPECT_FALSE(equal_secret("", "a"));
    EXPECT_TRUE(equal_secret("", ""));
}

TEST(Guard, FindsTheSessionCookie) {
    // Puts each value in a cookie header of its own. The first match is copied into a string
    // before returning, because a string_view owns no text and r ends with the call.
    auto with = [](std::vector<std::string> values) -> std::optional<std::string> {
        Request r;
        for (auto& v : values) r.headers.push_back({"cookie", v});
        const std::vector<std::string_view> found = find_cookies(r, "qvrs_5000");
        if (found.empty()) return std::nullopt;
        return std::string(found.front());
    };
    EXPECT_EQ(with({"a=1; qvrs_5000=tok ; b=2"}), "tok");
    EXPECT_EQ(with({"a=1", "qvrs_5000=x=y"}), "x=y");  // split at the first "="
    // Matches keep the order in which they were sent, so front() is the earlier one.
    EXPECT_EQ(with({"qvrs_5000=first; qvrs_5000=second"}), "first");
    EXPECT_EQ(with({"qvrs_5000"}), std::nullopt);       // no "=": skipped
    EXPECT_EQ(with({"qvrs_5000 =tok"}), std::nullopt);  // a space before "=" is part of the name
    // The name must match whole: a longer name that begins with it does not count.
    EXPECT_EQ(with({"qvrs_50001=tok; qvrs_4999=tok"}), std::nullopt);
    EXPECT_EQ(with({"\xC2\xA0qvrs_5000=tok"}), "tok");  // Unicode space trimmed
    EXPECT_EQ(with({}), std::nullopt);
}

TEST(Guard, FindsEveryCookieOfTheName) {
    Request r;
    r.headers = {
        {"cookie", "qvrs_5000=a; other=b; qvrs_5000=c"}, {"x", "qvrs_5000=d"}, {"cookie", "qvrs_5000="}};
    // Order runs through the headers and then along each one. The "d" sent under header "x" is
    // left out, while the cookie with nothing after its "=" gives an empty entry.
    EXPECT_EQ(find_cookies(r, "qvrs_5000"), (std::vector<std::string_view>{"a", "c", ""}));
    EXPECT_TRUE(holds_session(r, "qvrs_5000", "c"));
    EXPECT_TRUE(holds_session(r, "qvrs_5000", ""));
    EXPECT_FALSE(holds_session(r, "qvrs_5000", "d"));
    // "a" was sent, but under the other name; the value of "other" is "b".
    EXPECT_FALSE(holds_session(r, "other", "a"));
}

// Where a request could fall under several verdicts, the expected one fixes the order of the
// checks. "localhost" carries the right key and is still refused, so the host comes before the
// key; "wrong key" carries a good cookie and is still stale_launch, so the key comes before the
// session.
TEST(Guard, JudgesRequestsInOrder) {
    struct Case {
        const char* label;
        Request r;
        GuardVerdict want;
    };
    // One matching cookie among several of the name is enough, wherever it stands. In "only
    // planted cookies" the second value is the token plus "0", 65 characters, so nothing matches.
    // A repeated sec-fetch-site is a bad request even though the value "none" passes when sent
    // once. "%zz" cannot be decoded, so that request counts as having no key and is judged by its
    // cookie. A key counts for GET on "/"; with POST or on "/app.js" it is ignored, and the
    // missing cookie decides.
    const std::vector<Case> cases = {
        {"session", request("GET", "/app.js", "", {kHost, kCookie}), GuardVerdict::pass},
        {"fetch site none", request("GET", "/", "", {kHost, kCookie, {"sec-fetch-site", "none"}}),
         GuardVerdict::pass},
        {"no host", request("GET", "/", "", {kCookie}), GuardVerdict::refused},
        {"localhost", request("GET", "/", "k=" + kKey, {{"host", "localhost:5000"}}), GuardVerdict::refused},
        {"two hosts", request("GET", "/", "", {kHost, kHost, kCookie}), GuardVerdict::refused},
        {"cross-site", request("GET", "/", "", {kHost, kCookie, {"sec-fetch-site", "cross-site"}}),
         GuardVerdict::refused},
        {"same-site", request("GET", "/", "", {kHost, kCookie, {"sec-fetch-site", "same-site"}}),
         GuardVerdict::refused},
        {"case of fetch site", request("GET", "/", "", {kHost, kCookie, {"sec-fetch-site", "None"}}),
         GuardVerdict::refused},
        {"two fetch sites",
         request("GET", "/", "", {kHost, kCookie, {"sec-fetch-site", "none"}, {"sec-fetch-site", "none"}}),
         GuardVerdict::bad_request},
        {"no cookie", request("GET", "/app.js", "", {kHost}), GuardVerdict::no_session},
        {"planted cookie first, in one header",
         request("POST", "/save", "", {kHost, {"cookie", "qvrs_5000=0000; qvrs_5000=" + kToken}}),
         GuardVerdict::pass},
        {"planted cookie first, in its own header",
         request("POST", "/save", "", {kHost, {"cookie", "qvrs_5000=0000"}, kCookie}), GuardVerdict::pass},
        {"planted cookie after",
         request("GET", "/", "", {kHost, {"cookie", "qvrs_5000=" + kToken + "; qvrs_5000="}}),
         GuardVerdict::pass},
        {"only planted cookies",
         request("POST", "/save", "", {kHost, {"cookie", "qvrs_5000=0000; qvrs_5000=" + kToken + "0"}}),
         GuardVerdict::no_session},
        {"token changed",
         request("GET", "/", "", {kHost, {"cookie", "qvrs_5000=" + std::string(63, 'b') + "c"}}),
         GuardVerdict::no_session},
        {"token longer", request("GET", "/", "", {kHost, {"cookie", "qvrs_5000=" + kToken + "b"}}),
         GuardVerdict::no_session},
        {"wrong key", request("GET", "/", "k=" + std::string(64, 'c'), {kHost, kCookie}),
         GuardVerdict::stale_launch},
        {"bad escape means no key", request("GET", "/", "k=%zz", {kHost, kCookie}), GuardVerdict::pass},
        {"key on another path", request("GET", "/app.js", "k=" + kKey, {kHost}), GuardVerdict::no_session},
        {"key with POST", request("POST", "/", "k=" + kKey, {kHost}), GuardVerdict::no_session},
    };
    ServerState st;
    fill(st);
    for (const Case& c : cases) EXPECT_EQ(judge_request(st, c.r), c.want) << c.label;
    // Several cases carry the right key, but none is accepted with it, so sharing one state among
    // the cases is sound and the key must still be unspent here.
    EXPECT_FALSE(st.launch_key_used.load());
}

TEST(Guard, AcceptsTheLaunchKeyOnce) {
    ServerState st;
    fill(st);
    Request launch = request("GET", "/", "k=" + kKey, {kHost});
    EXPECT_EQ(judge_request(st, launch), GuardVerdict::launch_accepted);
    EXPECT_TRUE(st.launch_key_used.load());
    // The very same request now fails, because the first call set launch_key_used.
    EXPECT_EQ(judge_request(st, launch), GuardVerdict::stale_launch);
    launch.headers.push_back(kCookie);  // the cookie is not looked at for a launch request
    EXPECT_EQ(judge_request(st, launch), GuardVerdict::stale_launch);
}

TEST(Guard, WrongKeyKeepsTheKeyFresh) {
    ServerState st;
    fill(st);
    // The key plus "0" is 65 characters long: it gets the same verdict as a spent key but must not
    // spend the real one.
    EXPECT_EQ(judge_request(st, request("GET", "/", "k=" + kKey + "0", {kHost})), GuardVerdict::stale_launch);
    // The right key under a wrong host is refused before the key is looked at, so it stays unspent
    // too.
    EXPECT_EQ(judge_request(st, request("GET", "/", "k=" + kKey, {{"host", "localhost:5000"}})),
              GuardVerdict::refused);
    // "%61" decodes to "a", which with the 63 that follow makes the 64-character key; it is found
    // although another parameter comes first. Acceptance here proves that neither earlier call
    // used the key up.
    EXPECT_EQ(judge_request(st, request("GET", "/", "x=1&k=%61" + std::string(63, 'a'), {kHost})),
              GuardVerdict::launch_accepted);
}

// The requests carry no host and no cookie, so action_allowed is seen to judge the origin and the
// fetch site alone. It wants exactly one origin, equal to expected_origin to the last character. A
// fetch site may be absent, but "none", which judge_request lets through, is not enough for an
// action.
TEST(Guard, ChecksActions) {
    struct Case {
        const char* label;
        std::vector<Header> headers;
        bool want;
    };
    const Header origin{"origin", "http://127.0.0.1:5000"};
    const std::vector<Case> cases = {
        {"origin, no fetch site", {origin}, true},
        {"origin, same-origin", {origin, {"sec-fetch-site", "same-origin"}}, true},
        {"origin, none", {origin, {"sec-fetch-site", "none"}}, false},
        {"no origin", {{"sec-fetch-site", "same-origin"}}, false},
        {"two origins", {origin, origin}, false},
        {"other port", {{"origin", "http://127.0.0.1:5001"}}, false},
        {"trailing slash", {{"origin", "http://127.0.0.1:5000/"}}, false},
        {"null origin", {{"origin", "null"}}, false},
    };
    ServerState st;
    fill(st);
    for (const Case& c : cases)
        EXPECT_EQ(action_allowed(st, request("POST", "/save", "", c.headers)), c.want) << c.label;
}

namespace {

// The listed row of that method and path, or none.
const Route* listed(std::string_view method, std::string_view path) {
    // The address is later compared with that of the row decide_route returns, so route_table()
    // has to refer to the same stored table on every call.
    for (const Route& row : route_table())
        if (row.method == method && row.path == path) return &row;
    return nullptr;
}

}  // namespace

TEST(Routes, ChoosesHandlers) {
    // Choosing a route needs just the paths, so the contents stay empty. "/prefs.js" stands last
    // so that the shortened copy at the end of the test drops exactly that entry.
    AssetTable table = {{"/", "", nullptr, "text/html; charset=utf-8"},
                        {"/app.js", "", nullptr, "text/javascript; charset=utf-8"},
                        {"/prefs.js", "", nullptr, "text/javascript; charset=utf-8"}};
    struct Case {
        const char* method;
        const char* path;
        const Route* want;
    };
    // A path known under another method gets the row that names an allowed method, and an unknown
    // path gets kNotFoundRoute whatever the method. "/support" is listed for both GET and POST; a
    // PUT there gets kAllowPostRoute. Paths are matched exactly, with case and trailing slash.
    const Case cases[] = {
        {"GET", "/", &kPageFileRoute},
        {"GET", "/app.js", &kPageFileRoute},
        {"GET", "/prefs.js", &kPageFileRoute},  // the asset table comes first
        {"GET", "/APP.JS", &kNotFoundRoute},
        {"GET", "/index.html", &kNotFoundRoute},
        {"GET", "/events", listed("GET", "/events")},
        {"GET", "/version", listed("GET", "/version")},
        {"GET", "/support", listed("GET", "/support")},
        {"GET", "/save", &kAllowPostRoute},
        {"GET", "/prefs", &kAllowPostRoute},
        {"POST", "/save", listed("POST", "/save")},
        {"POST", "/open", listed("POST", "/open")},
        {"POST", "/update", listed("POST", "/update")},
        {"POST", "/prefs", listed("POST", "/prefs")},
        {"POST", "/support", listed("POST", "/support")},
        {"POST", "/version", &kAllowGetRoute},
        {"POST", "/app.js", &kAllowGetRoute},
        {"POST", "/nothing", &kNotFoundRoute},
        {"PUT", "/support", &kAllowPostRoute},
        {"HEAD", "/", &kAllowGetRoute},
        {"OPTIONS", "/events", &kAllowGetRoute},
        {"DELETE", "/x", &kNotFoundRoute},
        {"GET", "/save/", &kNotFoundRoute},
    };
    for (const Case& c : cases) {
        // listed() gives null for a row missing from the table; stopping here names that row
        // instead of reporting a wrong choice.
        ASSERT_NE(c.want, nullptr) << c.method << " " << c.path << " is not listed";
        const Asset* a = nullptr;
        EXPECT_EQ(&decide_route(table, c.method, c.path, &a), c.want) << c.method << " " << c.path;
        // The asset is reported whenever the path has one, even if the method is wrong: POST
        // "/app.js" chooses kAllowGetRoute and still sets it.
        EXPECT_EQ(a != nullptr, find_asset(table, c.path) != nullptr);
    }
    // Without the page's own "/prefs.js" the choice falls through to the listed row. The null last
    // argument shows that a caller may leave the asset out.
    AssetTable without_prefs(table.begin(), table.begin() + 2);
    EXPECT_EQ(&decide_route(without_prefs, "GET", "/prefs.js", nullptr), listed("GET", "/prefs.js"));
}

TEST(Routes, EachRowCarriesItsChecksAndBodyLimit) {
    struct Row {
        const char* method;
        const char* path;
        bool action;
        std::uint64_t body_limit;
    };
    // Rows are compared by position, so reordering the route table means reordering this list. The
    // limits work out as 64 * 1024 * 1024, 16 * 1024 * 1024 and, for the support form, 10 * 1024 *
    // 1024 + 16 * 1024.
    const Row rows[] = {
        {"GET", "/events", false, 0},           {"GET", "/version", false, 0},
        {"GET", "/support", false, 0},          {"GET", "/prefs.js", false, 0},
        {"POST", "/save", true, 67'108'864},    {"POST", "/open", true, 0},
        {"POST", "/update", true, 16'777'216},  {"POST", "/prefs", true, 0},
        {"POST", "/support", true, 10'502'144},
    };
    // Must stop the test on a mismatch, since the loop indexes both tables with one counter. A new
    // route fails here until it is added above.
    ASSERT_EQ(route_table().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Route& row = route_table()[i];
        SCOPED_TRACE(std::string(rows[i].method) + " " + rows[i].path);
        EXPECT_EQ(row.method, rows[i].method);
        EXPECT_EQ(row.path, rows[i].path);
        EXPECT_EQ(row.action, rows[i].action);
        EXPECT_EQ(row.body_limit, rows[i].body_limit);
        // The event stream is the one row that keeps its connection; every other row answers through
        // its handler.
        const bool streams = row.path == "/events";
        EXPECT_EQ(row.stream != nullptr, streams);
        EXPECT_EQ(row.handle != nullptr, !streams);
        // Only the support form answers an unreadable body in its own form.
        EXPECT_EQ(row.refuse_body != nullptr, row.method == "POST" && row.path == "/support");
    }
}

TEST(Routes, FixedAnswersOfTheRowsForWhatIsNotListed) {
    HostState st;
    // Neither this method nor this path belongs to the rows under test: their answers do not
    // depend on the request.
    const Request r = request("PUT", "/x", "", {});
    struct Case {
        const Route* row;
        int status;
        const char* body;
        const char* headers;
    };
    const Case cases[] = {
        {&kAllowGetRoute, 405, "Метод не разрешён", "Allow: GET\r\n"},
        {&kAllowPostRoute, 405, "Метод не разрешён", "Allow: POST\r\n"},
        {&kNotFoundRoute, 404, "Не найдено", ""},
    };
    for (const Case& c : cases) {
        // Ends the test before the next line would call an empty handler.
        ASSERT_NE(c.row->handle, nullptr);
        const Response got = c.row->handle(r, st);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.content_type, "text/plain; charset=utf-8");
        EXPECT_EQ(got.bytes(), c.body);
        // Extra headers are held as finished text, each with its own line end; an answer without
        // any has an empty string.
        EXPECT_EQ(got.headers, c.headers);
    }
}
