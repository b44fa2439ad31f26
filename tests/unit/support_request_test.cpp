// The reading of POST /support before anything goes to the service: the first failing check decides.
#include <gtest/gtest.h>

#include <string>

#include "actions/support_request.h"

using namespace brantelo;

namespace {

// A request that passes with the body Hello: %40 decodes to @, and tlen=5 covers exactly those
// five bytes, leaving no attachment. Cases below add a name or change the body.
const std::string kGood = "kind=file&email=A%40B.org&lang=en&tlen=5";

// wait is the number of seconds still to go; the default 0 lets the request through, so only cases
// about frequency pass it.
Outcome<SupportRequest, SupportRefusal> read(const std::string& query, const std::string& body,
                                             std::uint64_t wait = 0) {
    return read_support_request(query, body, wait);
}

}  // namespace

TEST(SupportRequest, ReadsTextAttachmentAndFields) {
    const std::string body = "Hello%PDF-1.7";
    // tlen=5 splits the body after five bytes: Hello becomes the text and the other eight bytes
    // the file. %5C decodes to a backslash, and the name keeps only what follows the last one.
    auto r = read(kGood + "&name=C:%5Cdocs%5Cp.pdf", body);
    ASSERT_TRUE(r.ok()) << r.failure().message;
    EXPECT_EQ(r->kind, "file");
    EXPECT_EQ(r->email, "a@b.org");
    EXPECT_EQ(r->lang, "en");
    EXPECT_EQ(r->text, "Hello");
    EXPECT_EQ(r->file, "%PDF-1.7");
    EXPECT_EQ(r->name, "p.pdf");

    auto plain = read("kind=other&email=a@b.org&tlen=5", "Hello");
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(plain->file.empty());
    EXPECT_TRUE(plain->name.empty());
    EXPECT_EQ(plain->lang, "");
}

TEST(SupportRequest, RefusesInTheFixedOrder) {
    struct Case {
        const char* label;
        std::string query;
        std::string body;
        std::uint64_t wait;
        int status;
        const char* code;
    };
    // Rows with two faults pin the order: kind, email, wait, then length. The 16385-byte text has
    // a body just as long, so only the limit can refuse it. In the last row a.exe is a bad type
    // too, but 10485761 attachment bytes, one over 10 MiB, are reported first.
    const Case cases[] = {
        {"no kind", "email=a@b.org&tlen=5", "Hello", 0, 400, "bad_input"},
        {"other kind", "kind=x&email=a@b.org&tlen=5", "Hello", 0, 400, "bad_input"},
        {"kind before email", "kind=x&email=bad&tlen=5", "Hello", 0, 400, "bad_input"},
        {"bad email", "kind=file&email=bad&tlen=5", "Hello", 0, 400, "bad_email"},
        {"email before the wait", "kind=file&email=bad&tlen=5", "Hello", 120, 400, "bad_email"},
        {"too often", kGood, "Hello", 120, 429, "too_often"},
        {"wait before the length", "kind=file&email=a@b.org", "Hello", 120, 429, "too_often"},
        {"no length", "kind=file&email=a@b.org", "Hello", 0, 400, "bad_input"},
        {"zero length", "kind=file&email=a@b.org&tlen=0", "Hello", 0, 400, "bad_input"},
        {"length past the body", "kind=file&email=a@b.org&tlen=6", "Hello", 0, 400, "bad_input"},
        {"length past the limit", "kind=file&email=a@b.org&tlen=16385", std::string(16'385, 'a'), 0, 400,
         "bad_input"},
        {"text not UTF-8", "kind=file&email=a@b.org&tlen=2", "\xC3(", 0, 400, "bad_input"},
        {"attachment without a name", kGood, "Hellox", 0, 400, "bad_file"},
        {"attachment of another type", kGood + "&name=a.exe", "Hellox", 0, 400, "bad_file"},
        {"attachment too large", kGood + "&name=a.exe", "Hello" + std::string(10'485'761, 'x'), 0, 413,
         "too_large"},
    };
    for (const Case& c : cases) {
        auto r = read(c.query, c.body, c.wait);
        ASSERT_FALSE(r.ok()) << c.label;
        EXPECT_EQ(r.failure().status, c.status) << c.label;
        EXPECT_EQ(r.failure().code, c.code) << c.label;
        EXPECT_FALSE(r.failure().message.empty()) << c.label;
    }
    // 61 seconds comes back unchanged in the refusal, while its message rounds up to 2 minutes.
    auto often = read(kGood, "Hello", 61);
    ASSERT_FALSE(often.ok());
    EXPECT_EQ(often.failure().wait, 61u);
    EXPECT_EQ(often.failure().message, too_often_message(61));
}
