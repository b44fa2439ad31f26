// Text of the Windows calls: names carried exactly, folders converted strictly. Built for Windows only
// (run under wine); the Linux build carries paths as bytes.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/folders_win.h"
#include "platform/wide_win.h"

using namespace brantelo;

TEST(WindowsText, NamesWithUnpairedSurrogatesSurviveTheRoundTrip) {
    const std::wstring names[] = {L"plain.qvrupd", L"\u0416\u0436.qvrupd", std::wstring(L"a\xD800z.qvrupd"),
                                  std::wstring(L"\xDC00"), std::wstring(L"\xD83C\xDFCA x \xDBFF")};
    for (const std::wstring& name : names) EXPECT_EQ(platform::to_wide(platform::to_exact_utf8(name)), name);
    // Valid text is plain UTF-8 both ways; ill-formed bytes still read as U+FFFD.
    EXPECT_EQ(platform::to_exact_utf8(L"\u0416\U0001F3CA"), "\xD0\x96\xF0\x9F\x8F\x8A");
    EXPECT_EQ(platform::to_wide("\xD0\x96\xF0\x9F\x8F\x8A"), L"\u0416\U0001F3CA");
    EXPECT_EQ(platform::to_wide("a\xFF"
                                "b\xC0\xAF"),
              L"a\uFFFDb\uFFFD\uFFFD");
    EXPECT_FALSE(platform::to_utf8_strict(names[2]));
}

// A folder the system names with an unpaired surrogate must not silently become another folder. (Wine
// cannot make such a folder, so the decision is tried with the name alone.)
TEST(WindowsText, FoldersWithUnpairedSurrogatesAreNotRepresentable) {
    const std::wstring odd = std::wstring(L"C:\\Users\\a\xD800") + L"b\\Downloads";
    Outcome<std::string, platform::FolderFailure> got = platform::downloads_from(odd, "C:\\Users\\a");
    ASSERT_FALSE(got.ok()) << got.value();
    EXPECT_EQ(got.failure(), platform::FolderFailure::not_representable);

    EXPECT_EQ(platform::downloads_from(L"C:\\Users\\\u0416\\Downloads", std::nullopt).value(),
              "C:\\Users\\\xD0\x96\\Downloads");
    EXPECT_EQ(platform::downloads_from(L"relative", std::string("C:\\P")).value(), "C:\\P\\Downloads");
    EXPECT_EQ(platform::downloads_from(L"", std::nullopt).failure(), platform::FolderFailure::not_found);

    EXPECT_EQ(platform::program_folder_from(std::wstring(L"C:\\x\xDC00y\\Brantelo.exe")), std::nullopt);
    EXPECT_EQ(platform::program_folder_from(L"C:\\Program Files\\B\\Brantelo.exe"), "C:\\Program Files\\B");
}
#endif
