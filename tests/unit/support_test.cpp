/*
 * Checks the rules for sending a support message and for reading a refusal. The wait functions
 * turn the time of the last message into seconds left and back, over a span of 300 seconds. The
 * address and attachment-name cleaners return the cleaned text or nothing, so a null pointer in a
 * table marks a refusal. The form tests fix the exact bytes of the request body, and the reply
 * tests feed a status and a body to read_service_refusal. The tests share no state.
 */
#include <gtest/gtest.h>

#include "actions/limits.h"
#include "actions/support_form.h"

using namespace brantelo;

// The first argument is the time of the last message, the second is now. The result is 300 minus
// the time passed, held between 0 and 300, so 61 seconds on leaves 239. A last time of 0 stands
// for no message at all.
TEST(SupportWait, CountsDownFromTheLastMessage) {
    const std::uint64_t last = 1'700'000'000;
    EXPECT_EQ(support_wait(0, last), 0u);  // never sent
    EXPECT_EQ(support_wait(last, last), 300u);
    EXPECT_EQ(support_wait(last, last + 61), 239u);
    EXPECT_EQ(support_wait(last, last + 299), 1u);
    EXPECT_EQ(support_wait(last, last + 300), 0u);
    EXPECT_EQ(support_wait(last, last + 100'000), 0u);
    // Plain unsigned subtraction would wrap to a huge elapsed time and end the wait, so this case
    // gives the full 300.
    EXPECT_EQ(support_wait(last, last - 50), 300u);  // a clock earlier than the last message
}

// support_last_for_wait undoes support_wait: it finds the last-message time that leaves the given
// wait. For 120 it goes back 300 - 120 = 180 seconds, and support_wait then gives 120 again.
TEST(SupportWait, ServiceWaitMovesTheLastMessage) {
    const std::uint64_t now = 1'700'000'000;
    EXPECT_EQ(support_last_for_wait(now, 120), now - 180);
    EXPECT_EQ(support_wait(support_last_for_wait(now, 120), now), 120u);
    EXPECT_EQ(support_wait(support_last_for_wait(now, 300), now), 300u);
    EXPECT_EQ(support_wait(support_last_for_wait(now, 0), now), 0u);
    EXPECT_EQ(support_last_for_wait(100, 120), 0u);  // never below 0
}

// Rounding up keeps the text from promising less than the real wait: 241 seconds give 5 minutes,
// 240 give 4, and 1 second still gives 1 and not 0.
TEST(SupportWait, MessageSaysTheMinutesRoundedUp) {
    const std::string head = "С одного компьютера можно отправить одно письмо в 5 минут. Подождите ещё ";
    EXPECT_EQ(too_often_message(300), head + "5 мин.");
    EXPECT_EQ(too_often_message(241), head + "5 мин.");
    EXPECT_EQ(too_often_message(240), head + "4 мин.");
    EXPECT_EQ(too_often_message(239), head + "4 мин.");
    EXPECT_EQ(too_often_message(61), head + "2 мин.");
    EXPECT_EQ(too_often_message(60), head + "1 мин.");
    EXPECT_EQ(too_often_message(1), head + "1 мин.");
}

TEST(SupportEmail, AcceptsAndLowerCases) {
    // Trimming and lower-casing come before the ASCII test, or the no-break space and the Kelvin
    // sign would be refused. What remains needs text before an @ and, after it, a dot with text on
    // both sides.
    const std::pair<const char*, const char*> cases[] = {
        {"User.Name@Example.COM", "user.name@example.com"},
        {"  a@b.c \t", "a@b.c"},
        {"\xC2\xA0x@y.ru\xE3\x80\x80", "x@y.ru"},              // Unicode white space trimmed
        {"a@b@c.d", "a@b@c.d"},                                // a second "@" in the domain is allowed
        {"!#$%&'*+/=?^_`{|}~@x.y", "!#$%&'*+/=?^_`{|}~@x.y"},  // printable ASCII
        {"\xE2\x84\xAAing@example.org", "king@example.org"},   // the Kelvin sign lower-cases to "k"
        {"a@b.c.", nullptr},
        {"a@.bc", nullptr},
        {"a@bc", nullptr},
        {"@b.cd", nullptr},
        {"abcde", nullptr},
        {"a@b.", nullptr},
        {"a@.", nullptr},
        {"a@b", nullptr},
        {"", nullptr},
        {"a b@c.d", nullptr},
        {"a\tb@c.d", nullptr},
        {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD@mail.ru", nullptr},  // Cyrillic is not ASCII
        {"\xC3\x84@x.de", nullptr},
        {"ab@c.d\x7F", nullptr},
        {"x@y.\xFF", nullptr},
    };
    for (auto [in, out] : cases) {
        SCOPED_TRACE(in);
        std::optional<std::string> got = normalize_email(in);
        if (out) {
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, out);
        } else {
            EXPECT_FALSE(got);
        }
    }
}

TEST(SupportEmail, LengthFiveTo254) {
    EXPECT_TRUE(normalize_email("a@b.c"));
    EXPECT_FALSE(normalize_email("@b.c"));
    std::string at254 = std::string(248, 'a') + "@b.com";
    ASSERT_EQ(at254.size(), 254u);
    EXPECT_TRUE(normalize_email(at254));
    EXPECT_FALSE(normalize_email("a" + at254));
    // The length counts after lower-casing: the Kelvin sign is three bytes but one character.
    std::string kelvin = "\xE2\x84\xAA" + std::string(247, 'a') + "@b.com";
    // The input is 256 bytes long; the sign shrinks from three bytes to one k, which leaves 1 +
    // 247 + 6 = 254.
    EXPECT_TRUE(normalize_email(kelvin));
}

TEST(SupportAttachmentName, CleansAndChecksTheType) {
    // A name loses its folders, the characters a file name may not hold and the white space at its
    // ends. Something must then stand before the last dot, and an allowed type, in either letter
    // case, after it. From "dir/ .pdf" only ".pdf" is left, so it is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\docs\\\xD0\x9F\xD1\x80\xD0\xBE\xD1\x82\xD0\xBE\xD0\xBA\xD0\xBE\xD0\xBB.PDF",
         "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x82\xD0\xBE\xD0\xBA\xD0\xBE\xD0\xBB.PDF"},
        {"/home/u/results.xlsx", "results.xlsx"},
        {"a/b\\c/list.HTM", "list.HTM"},
        {"  page.html  ", "page.html"},
        {"pic.png", "pic.png"},
        {"pic.JPEG", "pic.JPEG"},
        {"pic.jpg", "pic.jpg"},
        {"notes.txt", "notes.txt"},
        {"a<b>c:d\"e|f?g*h.pdf", "abcdefgh.pdf"},
        {"x.y.pdf", "x.y.pdf"},
        {"report", nullptr},
        {".pdf", nullptr},
        {"   .pdf", nullptr},
        {"dir/ .pdf", nullptr},
        {"**.pdf", nullptr},
        {"report.", nullptr},
        {"report.exe", nullptr},
        {"report.pdf.exe", nullptr},
        {"report.pdf ", "report.pdf"},
        {"folder/", nullptr},
        {"", nullptr},
        {"file.p df", nullptr},
        {"a.pdf\xC2\x85", "a.pdf"},  // U+0085 is white space (trimmed)
    };
    for (auto [in, out] : cases) {
        SCOPED_TRACE(in);
        std::optional<std::string> got = clean_attachment_name(in);
        if (out) {
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, out);
        } else {
            EXPECT_FALSE(got);
        }
    }
}

TEST(SupportAttachmentName, KeepsAtMost120Characters) {
    // 116 Cyrillic letters and ".pdf" make 120 characters (236 bytes): kept whole.
    std::string letters;
    // Each turn adds two bytes but one character, so a limit counted in bytes would already fail
    // on this name.
    for (int i = 0; i < 116; ++i) letters += "\xD0\xAF";
    auto whole = clean_attachment_name(letters + ".pdf");
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, letters + ".pdf");
    // One letter more cuts the last "f": "pd" is no allowed type.
    EXPECT_FALSE(clean_attachment_name(letters + "\xD0\xAF.pdf"));
    // Dropped characters do not count.
    auto dropped = clean_attachment_name("***" + letters + ".pdf");
    ASSERT_TRUE(dropped);
    EXPECT_EQ(*dropped, letters + ".pdf");
}

// Letters, digits and - . _ ~ pass unchanged; the other bytes tried become % and two upper-case
// hex digits. A space is %20 and not a plus sign, which itself becomes %2B.
TEST(SupportForm, EncodesValues) {
    EXPECT_EQ(form_encode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(form_encode("a b+c&d=e/f%"), "a%20b%2Bc%26d%3De%2Ff%25");
    EXPECT_EQ(form_encode("\xD0\x96"), "%D0%96");
    EXPECT_EQ(form_encode(std::string("\n\0\xFF", 3)), "%0A%00%FF");
    EXPECT_EQ(form_encode("2.0.0 / 2.1.0"), "2.0.0%20%2F%202.1.0");
}

TEST(SupportForm, Base64UrlWithoutPadding) {
    // RFC 4648 section 10, with the padding left off.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
    };
    for (auto [in, out] : vectors) EXPECT_EQ(base64url(in), out) << in;
    // The last two digits of the URL-safe alphabet.
    EXPECT_EQ(base64url("\xFB\xFF\xBF"), "-_-_");
    // 0xFF is split into 111111 and 110000, digits 63 and 48, which are _ and w.
    EXPECT_EQ(base64url("\xFF"), "_w");
    EXPECT_EQ(base64url(std::string("\0\0\0", 3)), "AAAA");
    EXPECT_EQ(base64url("abc").size(), 4u);
    EXPECT_EQ(base64url("a").size(), 2u);
}

// Encoding the values keeps a & or = in the text from starting another field: the line end, & and
// = become %0A%26%3D. The attachment bytes 01 02 03 travel as base64url, AQID. Empty values still
// send their key.
TEST(SupportForm, SevenFieldsInOrder) {
    SupportMessage m{"file",
                     "a@b.ru",
                     "ru",
                     "2.0.0 / 2.1.0",
                     "\xD0\x9D\xD0\xB5 \xD1\x87\xD0\xB8\xD1\x82\xD0\xB0\xD0\xB5\xD1\x82\xD1\x81\xD1\x8F\n&=",
                     "\xD0\x9F.pdf",
                     "\x01\x02\x03"};
    EXPECT_EQ(support_form(m),
              "kind=file&email=a%40b.ru&lang=ru&ver=2.0.0%20%2F%202.1.0"
              "&text=%D0%9D%D0%B5%20%D1%87%D0%B8%D1%82%D0%B0%D0%B5%D1%82%D1%81%D1%8F%0A%26%3D"
              "&name=%D0%9F.pdf&file=AQID");
    SupportMessage empty{"other", "a@b.ru", "", "2.0.0 / 2.0.0", "x", "", {}};
    EXPECT_EQ(support_form(empty),
              "kind=other&email=a%40b.ru&lang=&ver=2.0.0%20%2F%202.0.0&text=x&name=&file=");
}

TEST(SupportReply, ReadsCodeMessageAndWait) {
    // The body is lines of key=value. The CR has to go with the LF, or the wait would be 120 with
    // a stray character behind it, which is no number.
    SupportRefusal r = read_service_refusal(429, "error=too_often\r\nmessage=Подождите\r\nwait=120\r\n");
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.code, "too_often");
    EXPECT_EQ(r.message, "Подождите");
    ASSERT_TRUE(r.wait);
    EXPECT_EQ(*r.wait, 120u);

    // The first line of each key counts; lines without "=" are skipped; the value may hold "=".
    r = read_service_refusal(400, "junk\nerror=first\nerror=second\nmessage=a=b\nmessage=c\nwait=+7\nwait=9");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.code, "first");
    EXPECT_EQ(r.message, "a=b");
    ASSERT_TRUE(r.wait);
    EXPECT_EQ(*r.wait, 7u);
}

TEST(SupportReply, StatusAndStandardMessage) {
    // Statuses from 400 to 499 are kept; the others tried, even 201 and 302, become 502. The
    // message still names the number the service sent, so 503 gives status 502 and a text with
    // 503.
    const std::pair<int, int> statuses[] = {{400, 400}, {404, 404}, {429, 429}, {499, 499}, {500, 502},
                                            {503, 502}, {302, 502}, {201, 502}, {100, 502}, {599, 502}};
    for (auto [service, local] : statuses) {
        SupportRefusal r = read_service_refusal(service, "");
        EXPECT_EQ(r.status, local) << service;
        EXPECT_EQ(r.code, "server");
        EXPECT_EQ(r.message, "Сервер ответил ошибкой " + std::to_string(service) + ". Попробуйте позже.");
        EXPECT_FALSE(r.wait);
    }
}

TEST(SupportReply, CodeRules) {
    // A code is at most 40 lower-case letters and underscores; the other values tried fall back to
    // "server". An empty value is not the same as a missing key: the first gives an empty code,
    // the second "server".
    const std::pair<std::string, std::string> cases[] = {
        {"error=bad_email", "bad_email"},
        {"error=", ""},  // an empty value gives an empty code
        {"error=Bad", "server"},
        {"error=too-often", "server"},
        {"error=code1", "server"},
        {"error= spaced", "server"},
        {"error=" + std::string(40, 'a'), std::string(40, 'a')},
        {"error=" + std::string(41, 'a'), "server"},
        {"Error=abc", "server"},  // keys are exact
        {"message=x", "server"},
    };
    for (const auto& [body, code] : cases) EXPECT_EQ(read_service_refusal(400, body).code, code) << body;
}

TEST(SupportReply, MessageCutAndCleaned) {
    std::string cyr300, cyr301;
    for (int i = 0; i < 300; ++i) cyr300 += "ж";
    cyr301 = cyr300 + "ы";
    EXPECT_EQ(read_service_refusal(400, "message=" + cyr301).message, cyr300);
    EXPECT_EQ(read_service_refusal(400, "message=" + cyr300).message, cyr300);
    // Control characters go before the cut is made.
    std::string with_controls = "message=\x01\t" + cyr300 + "\x7F";
    EXPECT_EQ(read_service_refusal(400, with_controls).message, cyr300);
    // Only the ESC byte leaves the escape sequence; its printable rest, [1m, stays. U+0085 is one
    // control character in two bytes and goes whole.
    EXPECT_EQ(read_service_refusal(400, "message=a\x1B[1mb\xC2\x85").message, "a[1mb");
    // A CR is removed only before a LF; elsewhere it is a control character.
    EXPECT_EQ(read_service_refusal(400, "message=one\rtwo\r\n").message, "onetwo");
    // Only control characters, or an empty value, give the standard text.
    EXPECT_EQ(read_service_refusal(418, "message=\x01\x02").message,
              "Сервер ответил ошибкой 418. Попробуйте позже.");
    EXPECT_EQ(read_service_refusal(418, "message=").message, "Сервер ответил ошибкой 418. Попробуйте позже.");
    // Bytes that are not UTF-8 are shown as U+FFFD.
    EXPECT_EQ(read_service_refusal(400, "message=a\xFFz").message, "a\xEF\xBF\xBDz");
}

TEST(SupportReply, WaitRules) {
    // After one optional plus the value must be digits to its end. Numbers above 300 come down to
    // 300, even one too large for 64 bits. The optional tells a wait of 0 from no usable wait.
    const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
        {"wait=120", 120},          {"wait=+120", 120},         {"wait=0", 0},
        {"wait=0300", 300},         {"wait=301", 300},          {"wait=99999999999999999999999", 300},
        {"wait=", std::nullopt},    {"wait=+", std::nullopt},   {"wait=-5", std::nullopt},
        {"wait=12s", std::nullopt}, {"wait= 12", std::nullopt}, {"wait=1.5", std::nullopt},
        {"nowait", std::nullopt},
    };
    for (const auto& [body, wait] : cases) EXPECT_EQ(read_service_refusal(429, body).wait, wait) << body;
}
