/*
 * Checks the text helpers for trimming, reading unsigned numbers and handling UTF-8. Each test
 * calls its helper directly with small byte strings and shares nothing with the others.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/text.h"

using namespace brantelo;

TEST(Text, TrimsUnicodeSpaceAtBothEnds) {
    EXPECT_EQ(trim_unicode_space("\xC2\xA0 \t abc \xE3\x80\x80"), "abc");
    EXPECT_EQ(trim_unicode_space("   "), "");
    EXPECT_EQ(trim_unicode_space("\xD0\x90"), "\xD0\x90");  // a Cyrillic letter is kept whole
}

// The second argument allows one leading plus, which still needs a digit after it. Without a cap,
// a number above 2^64 - 1 is refused and does not wrap.
TEST(Text, ParsesUnsignedDecimal) {
    EXPECT_EQ(parse_u64("+12", true), 12u);
    EXPECT_EQ(parse_u64("012", false), 12u);
    EXPECT_EQ(parse_u64("18446744073709551615", false), UINT64_MAX);
    EXPECT_FALSE(parse_u64("18446744073709551616", false));
    EXPECT_FALSE(parse_u64("+12", false));
    EXPECT_FALSE(parse_u64("12a", true));
    EXPECT_FALSE(parse_u64("", true));
    EXPECT_FALSE(parse_u64("+", true));
}

TEST(Text, ValidatesUtf8) {
    EXPECT_TRUE(valid_utf8("\xD0\x9F\xD1\x80\xD0\xB8"));
    EXPECT_FALSE(valid_utf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(valid_utf8("\xED\xA0\x80"));  // surrogate
    EXPECT_FALSE(valid_utf8("\xD0"));          // cut short
}

TEST(Text, ParsesUnsignedDecimalWithACap) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> want;
    };
    // The third argument is a cap that replaces the refusal on overflow. Digits are still read to
    // the end after the cap is reached, so the long number with an x behind it gives nothing.
    const Case cases[] = {
        {"0", 0u},
        {"299", 299u},
        {"300", 300u},
        {"0300", 300u},
        {"301", 300u},
        {"+3000", 300u},
        {"99999999999999999999999999", 300u},  // far beyond 2^64, still the cap
        {"9999999999999999999999999x", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_u64(c.text, true, 300), c.want) << c.text;
}

TEST(Text, DecodesOneCodePointWithItsOwnRuleForSurrogates) {
    struct Case {
        const char* bytes;
        char32_t refused_value;
        std::size_t refused_length;
        std::size_t kept_length;
    };
    // A length of 0 marks bytes that cannot be decoded. The two rules differ only in the surrogate
    // rows, where the length is 0 by default and 3 with Surrogates::kept.
    const Case cases[] = {
        {"a", U'a', 1, 1},
        {"\xD0\x96", U'\u0416', 2, 2},
        {"\xF0\x9F\x8F\x8A", U'\U0001F3CA', 4, 4},
        {"\xED\xA0\x80", 0, 0, 3},      // U+D800, an unpaired surrogate as three bytes
        {"\xED\xBF\xBF", 0, 0, 3},      // U+DFFF
        {"\xC0\xAF", 0, 0, 0},          // overlong, under either rule
        {"\xF4\x90\x80\x80", 0, 0, 0},  // beyond U+10FFFF
        {"\xE0\x80", 0, 0, 0},          // cut short
        {"\x80", 0, 0, 0},              // a continuation byte alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const DecodedCodePoint refused = decode_utf8_at(c.bytes, 0);
        EXPECT_EQ(refused.length, c.refused_length);
        EXPECT_EQ(refused.value, c.refused_value);
        EXPECT_EQ(decode_utf8_at(c.bytes, 0, Surrogates::kept).length, c.kept_length);
    }
    // The three bytes carry the bits 1101, 100000 and 000000, which join to 0xD800.
    EXPECT_EQ(decode_utf8_at("\xED\xA0\x80", 0, Surrogates::kept).value, 0xD800u);
    // The position counts bytes, so 1 steps over the x.
    EXPECT_EQ(decode_utf8_at("x\xD0\x96", 1).value, U'\u0416');
}
