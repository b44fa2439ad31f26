/*
 * Pins percent_encode and percent_decode as inverses, with upper-case digits written, either case
 * read and no result for a broken escape, along with the hex helpers.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/hex.h"
#include "base/percent.h"

using namespace brantelo;

TEST(Percent, EncodesAllButTheUnreservedBytes) {
    EXPECT_EQ(percent_encode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(percent_encode("a b/c+%"), "a%20b%2Fc%2B%25");
    EXPECT_EQ(percent_encode("\xD0\x96\x7F"), "%D0%96%7F");
    // The explicit length is needed: built from the literal alone, the string would end at the
    // zero byte.
    EXPECT_EQ(percent_encode(std::string("\0\xFF", 2)), "%00%FF");
    // A file address keeps its slashes.
    EXPECT_EQ(percent_encode("/home/a b/Ж.xlsx", "/"), "/home/a%20b/%D0%96.xlsx");
}

TEST(Percent, DecodesWhatItEncodes) {
    const std::string samples[] = {"", "plain", "a b/c+%", "\xD0\x96\xF0\x9F\x8F\x8A",
                                   std::string("\0\xFF", 2)};
    for (const std::string& s : samples) EXPECT_EQ(percent_decode(percent_encode(s)), s);
    EXPECT_EQ(percent_decode("%d0%96+x"), "\xD0\x96+x");  // either case; "+" stays "+"
    EXPECT_FALSE(percent_decode("%"));
    EXPECT_FALSE(percent_decode("a%4"));
    EXPECT_FALSE(percent_decode("%4g"));
}

TEST(Hex, OneTableBothCases) {
    std::string out;
    append_hex_byte(out, 0xAB, HexCase::lower);
    append_hex_byte(out, 0xAB, HexCase::upper);
    // A value below 0x10 keeps its leading zero, so a byte takes two digits.
    append_hex_byte(out, 0x05, HexCase::upper);
    EXPECT_EQ(out, "abAB05");
    const unsigned char bytes[] = {0x00, 0x7F, 0xF0};
    EXPECT_EQ(hex_of(bytes, 3), "007ff0");
}
