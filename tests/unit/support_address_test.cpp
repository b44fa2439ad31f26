/*
 * Checks how the text of a service address becomes a host, base path, port and secure flag, and
 * which text supplies it. parse_service_address judges a single address; default_service_address
 * picks the first usable line of a built-in text; service_address_from chooses between a setting
 * and that text. A refused address comes back as an empty optional, so the tests assert a result
 * before they read its fields.
 */
#include <gtest/gtest.h>

#include "actions/support_address.h"

using namespace brantelo;

namespace {

struct Accepted {
    const char* text;
    const char* host;
    // Has no trailing slash, so the root path is the empty string.
    const char* base_path;
    std::uint16_t port;
    bool secure;
};

}  // namespace

TEST(ServiceAddress, AcceptsTheseAddresses) {
    // Surrounding blanks go, the host is lower-cased and trailing slashes are dropped. Without a
    // port, https gives 443 and http gives 80. Ports are read as numbers, so ":00080" is 80 and a
    // single "+" is accepted; 1 and 65535 are the ends of the range.
    const Accepted cases[] = {
        {"https://support.example.org", "support.example.org", "", 443, true},
        {"https://support.example.org/", "support.example.org", "", 443, true},
        {"https://support.example.org///", "support.example.org", "", 443, true},
        {"  https://Support.Example.ORG/qvr  \t", "support.example.org", "/qvr", 443, true},
        {"https://a.example/one/two-3_4.5~/", "a.example", "/one/two-3_4.5~", 443, true},
        {"https://10.0.0.7:8443/x", "10.0.0.7", "/x", 8443, true},
        {"https://h.example:65535", "h.example", "", 65535, true},
        {"https://h.example:1", "h.example", "", 1, true},
        {"https://h.example:+443/", "h.example", "", 443, true},
        {"https://h.example:00080", "h.example", "", 80, true},
        {"http://localhost:8080/api/", "localhost", "/api", 8080, false},
        {"http://127.0.0.1", "127.0.0.1", "", 80, false},
        {"http://127.0.0.1:5000/", "127.0.0.1", "", 5000, false},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<ServiceAddress> a = parse_service_address(c.text);
        // Has to be an ASSERT, since the lines below dereference a.
        ASSERT_TRUE(a);
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->base_path, c.base_path);
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->secure, c.secure);
    }
}

TEST(ServiceAddress, RefusesTheseAddresses) {
    for (const char* text : {
             "",
             "support.example.org",
             "HTTPS://support.example.org",  // the scheme is matched as written
             "Https://support.example.org",
             "ftp://support.example.org",
             "https:/support.example.org",
             "https://",  // no host
             "https:///path",
             "https://user@support.example.org",
             "https://user:pw@support.example.org/",
             "https://support.example.org@evil.example",
             "https://h.example:0",
             "https://h.example:65536",
             "https://h.example:",
             "https://h.example:++443",
             "https://h.example:-443",
             "https://h.example:44a",
             "https://h.example:99999999999999999999999",
             "https://[::1]:443",
             "https://h_x.example",
             "https://h.example/a b",
             "https://h.example/a?b=1",
             "https://h.example/a#frag",
             "https://h.example/a%20b",
             "https://h.example/a\\b",
             "https://h.example/\xD0\xBF",
             "https://h\xD0\xBF.example",
             "http://support.example.org",  // plain http only on this computer
             "http://10.0.0.1",
             "http://127.0.0.2",
             "http://LOCALHOST",
             "http://localhost.example.org",
             "http://user@localhost",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_service_address(text));
    }
    // The limit counts the host alone, without the scheme: 250 letters and ".org" make 254, one
    // more than the 253 accepted below.
    std::string long_host = "https://" + std::string(250, 'a') + ".org";  // 254 characters
    EXPECT_FALSE(parse_service_address(long_host));
    EXPECT_TRUE(parse_service_address("https://" + std::string(249, 'a') + ".org"));  // 253
}

TEST(ServiceAddress, SameAddressWithAndWithoutTrailingSlash) {
    auto a = parse_service_address("https://support.example.org");
    auto b = parse_service_address("https://support.example.org/");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->host, b->host);
    EXPECT_EQ(a->base_path, b->base_path);
    EXPECT_EQ(a->port, b->port);
}

TEST(ServiceAddress, DefaultTextSkipsBlankAndCommentLines) {
    // The indented "#" line counts as a comment and the line of spaces as blank. The first address
    // is then trimmed, including the "\r" of its line ending, and the second is never reached.
    auto a = default_service_address(
        "# the maker's address\r\n\n   \n  # another comment\n"
        "  https://support.example.org/qvr/ \r\nhttps://second.example\n");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host, "support.example.org");
    EXPECT_EQ(a->base_path, "/qvr");

    // With no line left to parse there is no address.
    EXPECT_FALSE(default_service_address(""));
    EXPECT_FALSE(default_service_address("# only a comment\n\n# and another\n"));
    // The first remaining line decides, even when a later one would parse.
    EXPECT_FALSE(default_service_address("# comment\nhttp://support.example.org\nhttps://second.example\n"));
    auto last = default_service_address("#\nhttps://last.example");  // no final line break
    ASSERT_TRUE(last);
    EXPECT_EQ(last->host, "last.example");
}

TEST(ServiceAddress, SettingDecidesWhenSetAndNotBlank) {
    const char* fallback = "# built in\nhttps://builtin.example\n";
    // Every call gets the same built-in text, so the host in the result tells which source was
    // used.
    auto from = [&](std::optional<std::string> setting) { return service_address_from(setting, fallback); };

    auto unset = from(std::nullopt);
    ASSERT_TRUE(unset);
    EXPECT_EQ(unset->host, "builtin.example");

    // These settings are present but blank, which counts as unset. The last one is the UTF-8 form
    // of U+3000, so blank goes beyond ASCII spaces.
    for (const char* blank : {"", "   ", "\t\r\n", "\xE3\x80\x80"}) {
        SCOPED_TRACE(blank);
        auto a = from(std::string(blank));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->host, "builtin.example");
    }
    // A setting that is not UTF-8 is passed over like a blank one, unlike a readable setting that
    // fails to parse.
    auto not_utf8 = from(std::string("https://bad\xFF.example"));
    ASSERT_TRUE(not_utf8);
    EXPECT_EQ(not_utf8->host, "builtin.example");

    auto set = from(std::string(" http://127.0.0.1:4000 "));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->host, "127.0.0.1");
    EXPECT_EQ(set->port, 4000);
    EXPECT_FALSE(set->secure);

    // A setting that does not parse gives no address; the default is not tried.
    EXPECT_FALSE(from(std::string("http://support.example.org")));
    // The host equals the built-in one, but the user name still makes the setting invalid and
    // gives no address.
    EXPECT_FALSE(from(std::string("https://user@builtin.example")));

    // With neither a setting nor an address line in the default text, the result is empty.
    EXPECT_FALSE(service_address_from(std::nullopt, "# nothing here\n"));
}
