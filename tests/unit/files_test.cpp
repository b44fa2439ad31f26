// Files as the Host writes them: new files that are never seen half written, the temporary names and
// their removal, the length limits that count the temporary name, only regular files read, and (on
// Windows, under wine) moves and deletes of a file another program holds for a moment.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#ifdef _WIN32
#include "platform/wide_win.h"
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace brantelo;
namespace fs = std::filesystem;

namespace {

// A fresh folder for one test, removed at its end.
class Folder {
public:
    Folder() {
        const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = fs::temp_directory_path() / ("brantelo-files-" + std::to_string(tick));
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string text() const { return path_.string(); }
    std::string file(const std::string& name) const { return platform::join_path(text(), name); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    fs::path path_;
};

void write(const std::string& path, const std::string& bytes) {
    auto f = platform::create_new_file(path);
    ASSERT_TRUE(f);
    ASSERT_TRUE(platform::write_all(*f, bytes.data(), bytes.size()));
}

std::optional<std::string> numbered(int n) {
    return n == 0 ? std::string("a.xlsx") : "a (" + std::to_string(n) + ").xlsx";
}

}  // namespace

TEST(TemporaryNames, AreANameAndSixteenLowerCaseDigits) {
    struct Case {
        const char* name;
        bool temporary;
    };
    const Case cases[] = {
        {"prefs.txt.tmp-0123456789abcdef", true}, {"Обновление_qvr_2.1.0.qvrupd.tmp-ffffffffffffffff", true},
        {"x.tmp-0123456789ABCDEF", false},   // upper case: not ours
        {"x.tmp-0123456789abcde", false},    // 15 digits
        {"x.tmp-0123456789abcdef0", false},  // 17 digits
        {".tmp-0123456789abcdef", false},    // no name before it
        {"x.tmp_0123456789abcdef", false},        {"report.xlsx", false},
        {"x.tmp-0123456789abcdeg", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::is_temporary_name(c.name), c.temporary) << c.name;
}

TEST(NewFile, IsWrittenWholeUnderTheFirstFreeNameAndLeavesNothingElse) {
    Folder dir;
    write(dir.file("a.xlsx"), "old");
    auto saved = platform::write_new_file(dir.text(), "new bytes", 1000, numbered);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, dir.file("a (1).xlsx"));
    EXPECT_EQ(platform::read_file(*saved), "new bytes");
    EXPECT_EQ(platform::read_file(dir.file("a.xlsx")), "old");  // never replaced
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a (1).xlsx", "a.xlsx"}));
}

TEST(NewFile, ANameTakenMeanwhileGivesWayToTheNextOne) {
    Folder dir;
    // The first name is free when it is chosen and taken by another writer before the file is whole.
    const auto candidate = [&](int n) -> std::optional<std::string> {
        if (n == 0) write(dir.file("a.xlsx"), "the other writer's");
        return numbered(n);
    };
    auto saved = platform::write_new_file(dir.text(), "mine", 1000, candidate);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, dir.file("a (1).xlsx"));
    EXPECT_EQ(platform::read_file(dir.file("a.xlsx")), "the other writer's");
    EXPECT_EQ(platform::read_file(*saved), "mine");
    EXPECT_EQ(dir.names().size(), 2u);
}

TEST(NewFile, WhenEveryNameIsTakenNothingIsLeftBehind) {
    Folder dir;
    for (int n = 0; n < 3; ++n) write(dir.file(*numbered(n)), "");
    auto saved = platform::write_new_file(dir.text(), "x", 3, numbered);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.failure(), platform::NewFileFailure::all_taken);
    EXPECT_EQ(dir.names().size(), 3u);
    auto none =
        platform::write_new_file(dir.text(), "x", 3, [](int) { return std::optional<std::string>(); });
    ASSERT_FALSE(none);
    EXPECT_EQ(none.failure(), platform::NewFileFailure::no_name);
    EXPECT_EQ(dir.names().size(), 3u);
}

TEST(NewFile, AFolderThatCannotBeWrittenIsReported) {
    Folder dir;
    auto saved = platform::write_new_file(dir.file("missing"), "x", 3, numbered);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.failure(), platform::NewFileFailure::cannot_create);
}

TEST(TemporaryNames, OnlyStaleOnesOfTheProgramAreRemoved) {
    Folder dir;
    const std::vector<std::string> names = {"prefs.txt.tmp-0123456789abcdef",
                                            "young.qvrupd.tmp-0123456789abcdef", "x.tmp-0123456789ABCDEF",
                                            "x.tmp-0123", "notes.txt"};
    for (const std::string& n : names) write(dir.file(n), "bytes");
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(11);
    for (const std::string& n : names)
        if (n != "young.qvrupd.tmp-0123456789abcdef") fs::last_write_time(fs::u8path(dir.file(n)), old);
    platform::remove_stale_temporary_files(dir.text(), 600);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"notes.txt", "x.tmp-0123", "x.tmp-0123456789ABCDEF",
                                                     "young.qvrupd.tmp-0123456789abcdef"}));
}

// The temporary name is the name and 21 more characters: both must fit, the name and the full path.
TEST(FileNameFits, CountsTheTemporaryName) {
    Folder dir;
#ifdef _WIN32
    // Windows: a name of at most 255 UTF-16 units, a full path within MAX_PATH, and a saved path of at
    // most 218 units, the longest that Excel opens.
    std::string folder = dir.text();
    while (folder.size() < 150) folder = platform::join_path(folder, "deep");
    const std::size_t room = 218 - folder.size() - 1;  // units of a name that ends the path at 218
    EXPECT_TRUE(platform::file_name_fits(folder, std::string(room, 'n')));
    EXPECT_FALSE(platform::file_name_fits(folder, std::string(room + 1, 'n')));
    // Cyrillic letters are one UTF-16 unit each, however many bytes they take: "C:\" and 215 of them
    // end the path at 218.
    std::string cyrillic;
    for (std::size_t i = 0; i < 215; ++i) cyrillic += "\xD0\x96";
    EXPECT_TRUE(platform::file_name_fits("C:\\", cyrillic));
    EXPECT_FALSE(platform::file_name_fits("C:\\", cyrillic + "\xD0\x96"));
#else
    // Linux: 255 bytes of a name, the temporary one included.
    EXPECT_TRUE(platform::file_name_fits(dir.text(), std::string(234, 'n')));
    EXPECT_FALSE(platform::file_name_fits(dir.text(), std::string(235, 'n')));
#endif
}

// Where the file's name and the temporary suffix would be too long for the system (a long name on
// Linux, a deep program folder on Windows) but the file itself fits, it is still replaced.
TEST(Replacing, WorksWhereOnlyTheFileItselfFits) {
    Folder dir;
#ifdef _WIN32
    std::string folder = dir.text();
    const std::string name =
        "\xD0\x9E\xD0\xB1\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5_qvr_2.1.0.qvrupd";
    while (folder.size() + 1 + 27 < 250) folder = platform::join_path(folder, "p");
    ASSERT_TRUE(platform::create_folders(folder));
    const std::string path = platform::join_path(folder, name);
    ASSERT_LT(platform::to_wide(path).size(), 260u);
    ASSERT_GE(platform::to_wide(path).size() + platform::kTemporarySuffixLength, 260u);
#else
    const std::string folder = dir.text();
    const std::string path = platform::join_path(folder, std::string(240, 'n'));
#endif
    EXPECT_TRUE(platform::replace_file(path, "first"));
    EXPECT_TRUE(platform::replace_file(path, "second"));
    EXPECT_EQ(platform::read_file(path), "second");
    auto entries = platform::list_folder(folder);
    ASSERT_TRUE(entries);
    std::size_t files = 0;
    for (const auto& e : *entries) files += e.regular;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
}

#ifndef _WIN32
// A FIFO under the name of a file the Host reads (prefs.txt) must not block it: it is no file.
TEST(ReadFile, ReadsOnlyRegularFilesAndNeverWaits) {
    Folder dir;
    const std::string fifo = dir.file("prefs.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, [&] { return platform::read_file(fifo); });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the blocked open go on so that the test can end, and fail.
        int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0) ::close(unblock);
        FAIL() << "reading a FIFO waited for a writer";
    }
    EXPECT_EQ(reading.get(), std::nullopt);
    EXPECT_EQ(platform::read_file(dir.text()), std::nullopt);  // a folder
    write(dir.file("real"), "text");
    EXPECT_EQ(platform::read_file(dir.file("real")), "text");
}
#endif

#ifdef _WIN32
namespace {

// Opens the file as a virus scanner does, without delete sharing, for `ms` milliseconds.
std::thread hold(const std::string& path, int ms, std::promise<void>& opened) {
    return std::thread([path, ms, &opened] {
        HANDLE h =
            CreateFileW(fs::u8path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        opened.set_value();
        if (h == INVALID_HANDLE_VALUE) return;
        Sleep(static_cast<DWORD>(ms));
        CloseHandle(h);
    });
}

}  // namespace

TEST(HeldFiles, AReplaceWaitsForAnotherProgramToLetGo) {
    Folder dir;
    const std::string path = dir.file("prefs.txt");
    write(path, "old");
    std::promise<void> opened;
    std::thread holder = hold(path, 1'500, opened);
    opened.get_future().wait();
    EXPECT_TRUE(platform::replace_file(path, "new"));
    holder.join();
    EXPECT_EQ(platform::read_file(path), "new");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"prefs.txt"});  // no temporary file left
}

TEST(HeldFiles, ADeleteWaitsForAnotherProgramToLetGo) {
    Folder dir;
    const std::string path = dir.file("x.tmp-0123456789abcdef");
    write(path, "bytes");
    std::promise<void> opened;
    std::thread holder = hold(path, 1'500, opened);
    opened.get_future().wait();
    EXPECT_TRUE(platform::delete_file(path));
    holder.join();
    EXPECT_TRUE(dir.names().empty());
}

TEST(HeldFiles, AHoldLongerThanTheRetriesFailsAndKeepsTheOldFile) {
    Folder dir;
    const std::string path = dir.file("prefs.txt");
    write(path, "old");
    std::promise<void> opened;
    std::thread holder = hold(path, 8'000, opened);
    opened.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::replace_file(path, "new"));
    const auto waited = std::chrono::steady_clock::now() - start;
    holder.join();
    EXPECT_GE(waited, std::chrono::seconds(4));
    EXPECT_EQ(platform::read_file(path), "old");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"prefs.txt"});
}
#endif
