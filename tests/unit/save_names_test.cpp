#include <gtest/gtest.h>

#include <string>

#include "actions/save_names.h"

using namespace brantelo;

namespace {

struct NameCase {
    std::string wished;
    std::string base;
};

// A body that passes every test of the workbook check, with the content-types marker at `marker_at`.
std::string workbook(std::size_t size, std::size_t marker_at = 30) {
    std::string b = "PK\x03\x04";
    b.resize(size, 'x');
    b.replace(marker_at, 19, "[Content_Types].xml");
    b.replace(size - 15, 15, "xl/workbook.xml");
    return b;
}

}  // namespace

TEST(FileNames, CleansWishedNames) {
    const std::string letters150(150, 'a');
    const std::string cut_at_dot = std::string(119, 'b') + "." + "ccc";  // 120th character is the dot
    const std::string cut_at_space = std::string(119, 'b') + " " + "ccc";
    const NameCase cases[] = {
        {"Отчёт", "Отчёт"},
        {"a\u200Bb\u200Fc\u202Ad\u202Ee\u2060f\u2069g\uFEFFh", "abcdefgh"},
        {"\u202Emalicious\u202Cxlsx.exe", "maliciousxlsx.exe"},
        {"report.XLSX", "report"},
        {"report.xlsx.xlsx", "report.xlsx"},
        {"report.XlSx  ", "report"},
        {"  . . word . .  ", "word"},
        {"..word..", "word"},
        {"\u00A0\u3000word\u2003", "word"},
        {letters150, std::string(120, 'a')},
        {cut_at_dot, std::string(119, 'b')},
        {cut_at_space, std::string(119, 'b')},
        {std::string(130, 'z') + ".xlsx", std::string(120, 'z')},
        {"con", "_con"},
        {"Com3", "_Com3"},
        {"lpt1.start", "_lpt1.start"},
        {"con.report", "_con.report"},
        {"nul", "_nul"},
        {"PRN", "_PRN"},
        {"aux.xlsx", "_aux"},
        {"COM0", "_COM0"},
        {"conin$", "_conin$"},
        {"CONOUT$.x", "_CONOUT$.x"},
        {"con .txt", "_con .txt"},
        {"COM10", "COM10"},
        {"CONSOLE", "CONSOLE"},
        {"LPT", "LPT"},
        {"COMx", "COMx"},
        {"a/b:c*d", "a_b_c_d"},
        {"\\?\"<>|", "______"},
        {"tab\there\x01\x7F\u0085", "tab_here___"},
        {".xlsx", "П10"},
        {".XLSX", "П10"},
        {"", "П10"},
        {"   ", "П10"},
        {"\u200B", "П10"},
        {" . . ", "П10"},
        {"xlsx", "xlsx"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(clean_base_name(c.wished), c.base) << "wished: " << c.wished;
}

TEST(FileNames, CutsAtCodePointsNotBytes) {
    std::string cyr;
    for (int i = 0; i < 150; ++i) cyr += "Ж";
    std::string cleaned = clean_base_name(cyr);
    EXPECT_EQ(cleaned.size(), 120u * 2);
    EXPECT_EQ(cleaned.substr(0, 2), "Ж");
}

TEST(FileNames, NumbersCandidates) {
    EXPECT_EQ(candidate_file_name("П10", 0), "П10.xlsx");
    EXPECT_EQ(candidate_file_name("П10", 1), "П10 (1).xlsx");
    EXPECT_EQ(candidate_file_name("a", 999), "a (999).xlsx");
}

TEST(FileNames, RecognisesWorkbooksAtTheBoundaries) {
    EXPECT_TRUE(looks_like_workbook(workbook(201)));
    EXPECT_FALSE(looks_like_workbook(workbook(200)));
    EXPECT_TRUE(looks_like_workbook(workbook(400, 237)));   // the marker ends at byte 256
    EXPECT_FALSE(looks_like_workbook(workbook(400, 238)));  // one byte past the first 256
    EXPECT_TRUE(looks_like_workbook(workbook(400, 4)));     // right after the signature

    std::string no_signature = workbook(300);
    no_signature[3] = '\x05';
    EXPECT_FALSE(looks_like_workbook(no_signature));

    std::string no_workbook_part = workbook(300);
    no_workbook_part.replace(300 - 15, 15, "xl/workbook.xmL");
    EXPECT_FALSE(looks_like_workbook(no_workbook_part));

    // The workbook marker may sit anywhere, even inside the first 256 bytes.
    std::string early = "PK\x03\x04[Content_Types].xmlxl/workbook.xml";
    early.resize(260, '\0');
    EXPECT_TRUE(looks_like_workbook(early));
}

TEST(FileNames, SuperscriptDigitsMakeDeviceNamesToo) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM\u00B9", "_COM\u00B9"},  {"com\u00B2.x", "_com\u00B2.x"}, {"LPT\u00B3", "_LPT\u00B3"},
        {"lpt\u00B9 ", "_lpt\u00B9"}, {"COM\u2074", "COM\u2074"},      {"COM\u00B9\u00B9", "COM\u00B9\u00B9"},
        {"COM1\u00B9", "COM1\u00B9"}, {"\u00B9COM", "\u00B9COM"},
    };
    for (const auto& [wished, base] : cases) EXPECT_EQ(clean_base_name(wished), base) << wished;
}

TEST(FileNames, ShortensWholeCodePointsUntilTheNameFits) {
    const std::string astral = "\xF0\x9F\x8F\x8A";  // U+1F3CA, four bytes
    std::string base;
    for (int i = 0; i < 120; ++i) base += astral;
    const auto within = [](std::size_t bytes) {
        return [bytes](const std::string& name) { return name.size() <= bytes; };
    };
    // 255 bytes: 62 characters of four bytes and ".xlsx" (253 bytes).
    std::optional<std::string> name = fitting_file_name(base, 0, within(255));
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, base.substr(0, 62 * 4) + ".xlsx");
    name = fitting_file_name(base, 12, within(255));
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, base.substr(0, 61 * 4) + " (12).xlsx");
    // A name that fits stays whole.
    EXPECT_EQ(fitting_file_name("Отчёт", 0, within(255)), "Отчёт.xlsx");
    // A cut that ends in a space or full stop is trimmed as the cleaning trims.
    EXPECT_EQ(fitting_file_name("ab. cdef", 0, within(9)), "ab.xlsx");
    // A cut that leaves a device name is guarded ("CON.xlsx" would fit in 8 bytes, "_CON.xlsx" does not).
    EXPECT_EQ(fitting_file_name("CONsole", 0, within(8)), "CO.xlsx");
    // A cut that leaves nothing gives the default name; when not even that fits, there is none.
    const auto only_default = [](const std::string& n) { return n.starts_with("П10"); };
    EXPECT_EQ(fitting_file_name("abcdef", 0, only_default), "П10.xlsx");
    EXPECT_EQ(fitting_file_name("abcdef", 0, [](const std::string&) { return false; }), std::nullopt);
}

TEST(FileNames, ANameThatFitsIsKeptAsCleaned) {
    const auto within = [](std::size_t bytes) {
        return [bytes](const std::string& name) { return name.size() <= bytes; };
    };
    // Cleaning takes one ".xlsx" off; the name that fits keeps the second.
    const std::string doubled = clean_base_name("report.xlsx.xlsx");
    ASSERT_EQ(doubled, "report.xlsx");
    EXPECT_EQ(fitting_file_name(doubled, 0, within(255)), "report.xlsx.xlsx");
    EXPECT_EQ(fitting_file_name(doubled, 3, within(255)), "report.xlsx (3).xlsx");
    // A device name of the longest length gets its "_" and keeps every character.
    const std::string guarded = clean_base_name("con." + std::string(116, 'a'));
    ASSERT_EQ(guarded, "_con." + std::string(116, 'a'));
    EXPECT_EQ(fitting_file_name(guarded, 0, within(255)), guarded + ".xlsx");
    // Once it must be cut, the cut is cleaned as before.
    EXPECT_EQ(fitting_file_name(doubled, 0, within(15)), "report.xls.xlsx");
}
