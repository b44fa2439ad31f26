/*
 * Pins three text helpers at their edges: trimming Unicode white space, parsing unsigned decimals
 * and telling valid UTF-8 from invalid.
 */
#include <gtest/gtest.h>

#include "base/text.h"

using namespace brantelo;

TEST(Text, TrimsUnicodeSpaceAtBothEnds) {
    EXPECT_EQ(trim_unicode_space("\xC2\xA0 \t abc \xE3\x80\x80"), "abc");
    EXPECT_EQ(trim_unicode_space("   "), "");
    EXPECT_EQ(trim_unicode_space("\xD0\x90"), "\xD0\x90");  // a Cyrillic letter is kept whole
}

TEST(Text, ParsesUnsignedDecimal) {
    // The flag allows a leading plus, which still needs digits after it.
    EXPECT_EQ(parse_u64("+12", true), 12u);
    EXPECT_EQ(parse_u64("012", false), 12u);
    EXPECT_EQ(parse_u64("18446744073709551615", false), UINT64_MAX);
    // One above the 64-bit maximum is refused instead of wrapping to 0.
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
