/*
 * Tests the HTTP layer on plain strings, with no socket. The order follows a request: scan_head()
 * finds where the head ends, parse_head() splits it into method, path, query and headers,
 * query_param() and header_lookup() read single values, and check_body() judges the declared
 * length before a body is read. The last tests cover the way back, JSON string literals and the
 * response head. Refusals are compared by HTTP status, with 0 standing for success in the tables.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "server/http.h"
#include "server/limits.h"

using namespace brantelo;

namespace {

// 0 for a head that parses, else the status of its refusal.
int status_of(const Outcome<Request>& p) { return p ? 0 : p.failure().status; }

}  // namespace

namespace {

// One head without its closing blank line, and the status it must be refused with, or 0 if it
// parses.
struct HeadCase {
    const char* label;
    std::string head;
    int status;
};

}  // namespace

TEST(HttpHead, RefusesMalformedHeads) {
    const HeadCase cases[] = {
        {"lower-case method", "get / HTTP/1.1", 400},
        {"digit in method", "G3T / HTTP/1.1", 400},
        {"empty method", " / HTTP/1.1", 400},
        {"HTTP/2", "GET / HTTP/2", 400},
        {"lower-case version", "GET / http/1.1", 400},
        {"space in target", "GET /a b HTTP/1.1", 400},
        {"two spaces after method", "GET  / HTTP/1.1", 400},
        {"no version", "GET /", 400},
        {"trailing space", "GET / HTTP/1.1 ", 400},
        {"target without slash", "GET a HTTP/1.1", 400},
        {"absolute-form target", "GET http://127.0.0.1/ HTTP/1.1", 400},
        {"tab in target", "GET /a\tb HTTP/1.1", 400},
        {"DEL in target", "GET /a\x7f HTTP/1.1", 400},
        {"header without colon", "GET / HTTP/1.1\r\nHost 127.0.0.1", 400},
        {"empty header name", "GET / HTTP/1.1\r\n: x", 400},
        {"space in header name", "GET / HTTP/1.1\r\nX Y: z", 400},
        {"continuation line", "GET / HTTP/1.1\r\nA: b\r\n c", 400},
        {"not UTF-8", "GET /\xff HTTP/1.1", 400},
        {"empty head", "", 400},
        {"HTTP/1.0", "GET / HTTP/1.0", 0},
        {"non-ASCII target", "GET /\xD0\xBF HTTP/1.1", 0},
        {"header value with colon", "POST /save?a=1 HTTP/1.1\r\nHost: 127.0.0.1:80", 0},
    };
    // The label is printed on failure, since several heads differ only in a space or an invisible
    // byte.
    for (const HeadCase& c : cases) EXPECT_EQ(status_of(parse_head(c.head)), c.status) << c.label;
}

TEST(HttpHead, SplitsTargetAndKeepsHeadersInOrder) {
    // The value "v a" stands between U+00A0 and U+3000, both Unicode spaces, so trimming ASCII
    // spaces alone would not do.
    Outcome<Request> p = parse_head(
        "POST /a/b%20c?x=1?y=2 HTTP/1.1\r\nHoSt:  127.0.0.1:5 \r\nX-\xC3\x84: \xC2\xA0v "
        "a\xE3\x80\x80\r\nhost: again");
    ASSERT_EQ(status_of(p), 0);
    EXPECT_EQ(p->method, "POST");
    // The target is cut at its first "?", and the path keeps its escapes undecoded.
    EXPECT_EQ(p->path, "/a/b%20c");
    EXPECT_EQ(p->query, "x=1?y=2");
    // Both "host" lines stay as separate entries; merging them here would hide the repeat from
    // header_lookup().
    ASSERT_EQ(p->headers.size(), 3u);
    EXPECT_EQ(p->headers[0].name, "host");
    EXPECT_EQ(p->headers[0].value, "127.0.0.1:5");
    EXPECT_EQ(p->headers[1].name, "x-\xC3\x84");  // only ASCII letters are lower-cased
    EXPECT_EQ(p->headers[1].value, "v a");        // Unicode spaces trimmed at both ends
    EXPECT_EQ(p->headers[2].value, "again");
    EXPECT_EQ(parse_head("GET / HTTP/1.1")->query, "");
}

TEST(HttpHead, FindsTheBlankLineWithinTheLimit) {
    std::string body_after = "GET / HTTP/1.1\r\nA: b\r\n\r\nBODY";
    HeadScan done = scan_head(body_after);
    EXPECT_EQ(done.kind, HeadScanKind::complete);
    // 14 bytes of request line, 2 for its line end and 4 for "A: b" make 20; the blank line and
    // the body are not counted.
    EXPECT_EQ(done.head_len, 20u);

    EXPECT_EQ(scan_head("GET").kind, HeadScanKind::incomplete);
    EXPECT_EQ(scan_head("GET / HTTP/1.1\n\n").kind, HeadScanKind::incomplete);  // bare line feeds

    // "GET /" is 5 bytes, so the head is exactly as long as allowed. The four bytes that close it
    // do not count towards the limit.
    std::string at_limit = "GET /" + std::string(kMaxHeadBytes - 5, 'a') + "\r\n\r\n";
    EXPECT_EQ(scan_head(at_limit).kind, HeadScanKind::complete);
    EXPECT_EQ(scan_head(at_limit).head_len, kMaxHeadBytes);

    std::string past_limit = "GET /" + std::string(kMaxHeadBytes - 4, 'a') + "\r\n\r\n";
    EXPECT_EQ(scan_head(past_limit).kind, HeadScanKind::too_large);

    // A full-length head may still be closed by the next bytes, so the scan waits. With one letter
    // more it is refused at once, without waiting for an end.
    EXPECT_EQ(scan_head(std::string(kMaxHeadBytes, 'a')).kind, HeadScanKind::incomplete);
    EXPECT_EQ(scan_head(std::string(kMaxHeadBytes + 1, 'a')).kind, HeadScanKind::too_large);
}

TEST(HttpQuery, LooksUpParameters) {
    struct Case {
        const char* query;
        const char* name;
        std::optional<std::string> want;
    };
    // A missing value and an unusable one look the same to the caller: both give nullopt. Decoding
    // comes before the checks, so "%0A" is refused as a control character and "%D0" as half a
    // UTF-8 sequence.
    const Case cases[] = {
        {"k=abc", "k", "abc"},
        {"a=1&k=2", "k", "2"},
        {"k=1&k=2", "k", "1"},             // the first piece decides
        {"k=%zz&k=2", "k", std::nullopt},  // ... even when it is badly escaped
        {"K=1", "k", std::nullopt},        // names are case-sensitive
        {"k", "k", ""},                    // no "=" is an empty value
        {"k=", "k", ""},
        {"k=a=b", "k", "a=b"},  // split at the first "="
        {"k=a+b", "k", "a+b"},  // "+" stays
        {"k=%41%6a%6A", "k", "Ajj"},
        {"k=%4", "k", std::nullopt},
        {"k=%", "k", std::nullopt},
        {"k=%g1", "k", std::nullopt},
        {"k=%D0%BF", "k", "\xD0\xBF"},
        {"k=%D0", "k", std::nullopt},  // not UTF-8
        {"k=%0A", "k", std::nullopt},  // control character
        {"k=%7F", "k", std::nullopt},
        {"k=%C2%85", "k", std::nullopt},  // C1 control character
        {"k=%C2%A0", "k", "\xC2\xA0"},
        {"", "k", std::nullopt},
        {"kk=1", "k", std::nullopt},
        {"%6B=1", "k", std::nullopt},  // the name is not decoded
    };
    for (const Case& c : cases) EXPECT_EQ(query_param(c.query, c.name), c.want) << c.query;
}

TEST(HttpHeaders, RepeatedHeaderCountsAsAbsent) {
    Request r;
    // The two "x" values are equal, to show that the repeat itself counts and not a conflict
    // between values.
    r.headers = {{"origin", "a"}, {"x", "1"}, {"x", "1"}};
    EXPECT_EQ(header_lookup(r, "origin"), "a");
    EXPECT_FALSE(header_lookup(r, "x"));
    EXPECT_FALSE(header_lookup(r, "missing"));
}

TEST(HttpBody, ParsesContentLength) {
    // A plus sign and leading zeros are accepted, but at least one digit must follow.
    EXPECT_EQ(parse_content_length("+12"), 12u);
    EXPECT_EQ(parse_content_length("012"), 12u);
    EXPECT_EQ(parse_content_length("18446744073709551615"), UINT64_MAX);
    // One above the largest 64-bit number has to fail; wrapped round, it would read as 0.
    EXPECT_FALSE(parse_content_length("18446744073709551616"));
    EXPECT_FALSE(parse_content_length("-12"));
    EXPECT_FALSE(parse_content_length("12a"));
    EXPECT_FALSE(parse_content_length(""));
    EXPECT_FALSE(parse_content_length("+"));
    EXPECT_FALSE(parse_content_length("1 2"));
}

TEST(HttpBody, ChecksTheDeclaredLengthBeforeReading) {
    struct Case {
        const char* label;
        std::vector<Header> headers;
        int status;
    };
    // The limit is 100. Any transfer-encoding, even an empty one, is refused first with 400; then
    // a length that is missing, repeated or unreadable with 411; then one that is zero or above
    // the limit with 413. The largest 64-bit number still parses, hence 413 and not 411.
    const Case cases[] = {
        {"plain", {{"content-length", "12"}}, 0},
        {"at the limit", {{"content-length", "100"}}, 0},
        {"above the limit", {{"content-length", "101"}}, 413},
        {"zero", {{"content-length", "0"}}, 413},
        {"largest number", {{"content-length", "18446744073709551615"}}, 413},
        {"missing", {}, 411},
        {"repeated and equal", {{"content-length", "12"}, {"content-length", "12"}}, 411},
        {"negative", {{"content-length", "-12"}}, 411},
        {"empty", {{"content-length", ""}}, 411},
        {"transfer-encoding first", {{"transfer-encoding", "identity"}}, 400},
        {"transfer-encoding beats the length", {{"content-length", "0"}, {"transfer-encoding", ""}}, 400},
    };
    for (const Case& c : cases) {
        Request r;
        r.headers = c.headers;
        Outcome<std::uint64_t> check = check_body(r, 100);
        EXPECT_EQ(check ? 0 : check.failure().status, c.status) << c.label;
    }
    Request r;
    r.headers = {{"content-length", "+0012"}};
    // On success the outcome carries the parsed number, here without its sign and zeros.
    EXPECT_EQ(check_body(r, 100).value(), 12u);
    r.headers = {{"content-length", "x"}};
    EXPECT_EQ(check_body(r, 100).failure().message, "Не указан размер файла");
}

TEST(HttpJson, WritesStringLiterals) {
    std::string tricky = json_text("\"\\\n");
    EXPECT_EQ(tricky.size(), 12u);
    EXPECT_EQ(tricky, "\"\\\"\\\\\\u000a\"");
    EXPECT_EQ(json_text(""), "\"\"");
    // Slash, DEL and non-ASCII letters go through unescaped.
    EXPECT_EQ(json_text("a/b\x7f\xD0\xBF"), "\"a/b\x7f\xD0\xBF\"");
    // The length is given because the text starts with a zero byte, which would otherwise end it.
    EXPECT_EQ(json_text(std::string_view("\x00\x1f\t", 3)), "\"\\u0000\\u001f\\u0009\"");
    // Bytes that are not UTF-8 never reach the reply: each one that starts no sequence is U+FFFD.
    const std::string fffd = "\xEF\xBF\xBD";
    // The literal is split because "b" is a hex digit and would be drawn into the \xFE escape. The
    // lone \xD0 begins a sequence that never comes, so it is replaced too.
    EXPECT_EQ(json_text("/home/a\xFF\xFE"
                        "b/\xD0"),
              "\"/home/a" + fffd + fffd + "b/" + fffd + "\"");
    // These three bytes would encode a surrogate, which UTF-8 does not allow, so each is replaced
    // on its own. The quote after them is still escaped.
    EXPECT_EQ(json_text("\xED\xA0\x80\""), "\"" + fffd + fffd + fffd + "\\\"\"");
}

TEST(HttpResponse, FramesTheHead) {
    EXPECT_EQ(reason_phrase(431), "Request Header Fields Too Large");
    EXPECT_EQ(reason_phrase(413), "Content Too Large");
    // A status without a phrase of its own gets the general "Error".
    EXPECT_EQ(reason_phrase(418), "Error");
    // Extra header lines must bring their own line end; response_head() adds only the blank line
    // after them. The last argument is the body length, written as given.
    std::string head = response_head(405, kTextPlain, "Allow: GET\r\n", 31);
    std::string want = std::string(
                           "HTTP/1.1 405 Method Not Allowed\r\n"
                           "Content-Type: text/plain; charset=utf-8\r\n"
                           "Content-Length: 31\r\n") +
                       std::string(common_headers()) + "Allow: GET\r\n\r\n";
    EXPECT_EQ(head, want);
    // An empty body is still declared with a length of 0.
    EXPECT_NE(response_head(200, kTextPlain, {}, 0).find("\r\nContent-Length: 0\r\n"), std::string::npos);
    std::string common(common_headers());
    EXPECT_EQ(common.rfind("X-Content-Type-Options: nosniff\r\n", 0), 0u);
    // "Connection: close" is 17 characters, 19 with its line end. The block must end in a complete
    // line, because extra headers are appended directly to it.
    EXPECT_EQ(common.substr(common.size() - 19), "Connection: close\r\n");
    EXPECT_NE(common.find("Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
                          "img-src 'self' data:; connect-src 'self'; worker-src 'self'; font-src 'self'; "
                          "base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"),
              std::string::npos);
}
