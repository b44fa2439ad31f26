// The byte reader of the base layer and the outcome shape every layer returns.
#include <gtest/gtest.h>

#include <string>

#include "base/byte_reader.h"
#include "base/outcome.h"
#include "base/text.h"

using namespace brantelo;

TEST(ByteReader, TakesLittleEndianFieldsInOrder) {
    // The length is given, and the "x" after \x07 is no hex digit, so the escape ends there. The
    // fields take 1 + 2 + 4 = 7 of 10 bytes and leave "xyz".
    ByteReader in(std::string_view("\x01\x02\x03\x04\x05\x06\x07xyz", 10));
    EXPECT_EQ(in.take_u8(), 0x01u);
    EXPECT_EQ(in.take_u16(), 0x0302u);
    EXPECT_EQ(in.take_u32(), 0x07060504u);
    EXPECT_EQ(in.left(), 3u);
    EXPECT_FALSE(in.take_bytes(4));  // too few left: nothing is taken
    EXPECT_EQ(in.left(), 3u);
    EXPECT_EQ(in.take_bytes(3), "xyz");
    EXPECT_TRUE(in.at_end());
    EXPECT_FALSE(in.take_u8());
    EXPECT_EQ(in.take_bytes(0), "");
}

TEST(ByteReader, ShortFieldsFailWithoutMoving) {
    // Three bytes are too few for four, then give two, then are too few for two, then give the
    // last one.
    ByteReader in(std::string_view("\xff\xff\xff", 3));
    EXPECT_FALSE(in.take_u32());
    EXPECT_EQ(in.take_u16(), 0xffffu);
    EXPECT_FALSE(in.take_u16());
    EXPECT_EQ(in.take_u8(), 0xffu);
}

TEST(Outcome, HoldsAValueOrAFailure) {
    Outcome<int> good = 7;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);
    Outcome<int> bad = Refusal{413, "big"};
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.failure().status, 413);
    EXPECT_EQ(bad.failure().message, "big");
}

TEST(Lines, SplitAtLineFeedsAndStripCarriageReturnsOnlyWhenAsked) {
    std::string_view text = "a\r\nb\n\nc\r";
    std::vector<std::string> got;
    while (auto line = next_line(text, true)) got.emplace_back(*line);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "c\r"}));  // a last line keeps its CR
    text = "a\r\n";
    EXPECT_EQ(next_line(text, false), "a\r");
    // The final line feed ends the line "a\r" and does not open an empty one after it.
    EXPECT_FALSE(next_line(text, false));
    EXPECT_EQ(split("a&&b", "&"), (std::vector<std::string_view>{"a", "", "b"}));
}
