/*
 * Tests the table of page files and some helpers around a run of the program: when a run is over,
 * the switches, hex text and the browser's command line. The table tests build update entries in
 * memory, lay them over the built-in table with overlay(), then look at the result by index or
 * through find_asset(). Those indexes rest on the fixed order of the built-in table, which has a
 * test of its own. No test leaves state for another, and times are passed in as values, so nothing
 * waits on a real clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/window.h"
#include "base/hex.h"
#include "server/assets.h"
#include "server/content_types.h"
#include "server/events.h"

using namespace brantelo;

namespace {

// Moves the bytes into a shared constant string, the form in which an entry hands its data on to a
// table.
UpdateEntry entry(std::string name, std::string bytes) {
    return {std::move(name), std::make_shared<const std::string>(std::move(bytes))};
}

// Keeps table order, so one comparison covers both which files are there and where they stand.
std::vector<std::string> paths(const AssetTable& t) {
    std::vector<std::string> out;
    for (const Asset& a : t) out.push_back(a.path);
    return out;
}

}  // namespace

TEST(Assets, BuiltInTableHasTheSixFilesInOrder) {
    AssetTable t = builtin_assets();
    EXPECT_EQ(paths(t), (std::vector<std::string>{"/", "/app.css", "/app.js", "/boot.mjs", "/pdf.min.mjs",
                                                  "/pdf.worker.min.mjs"}));
    EXPECT_EQ(t[0].content_type, "text/html; charset=utf-8");
    EXPECT_EQ(t[1].content_type, "text/css; charset=utf-8");
    // Indexes 2 to 5 are all scripts; .mjs has the same type as .js.
    for (std::size_t i = 2; i < t.size(); ++i) EXPECT_EQ(t[i].content_type, "text/javascript; charset=utf-8");
    for (const Asset& a : t) EXPECT_FALSE(a.bytes.empty()) << a.path;
    // The table refers to the stored bytes; asking again gives the same bytes, not a copy.
    EXPECT_EQ(builtin_assets()[2].bytes.data(), t[2].bytes.data());
}

TEST(Assets, ContentTypeByExtension) {
    struct Case {
        const char* name;
        std::optional<std::string> want;
    };
    // What follows the last dot decides: "a.min.js" gives js, but "a.js.map" gives map, which has
    // no type. ".css" counts although nothing stands before its dot, while "css" has no dot and so
    // no type.
    const Case cases[] = {
        {"app.css", "text/css; charset=utf-8"},
        {"a.mjs", "text/javascript; charset=utf-8"},
        {"a.js", "text/javascript; charset=utf-8"},
        {"a.txt", "text/plain; charset=utf-8"},
        {"a.svg", "image/svg+xml"},
        {"a.png", "image/png"},
        {"a.ico", "image/x-icon"},
        {"index.html", "text/html; charset=utf-8"},
        {"a.json", "application/json; charset=utf-8"},
        {"a.woff2", "font/woff2"},
        {"APP.CSS", std::nullopt},  // case matters
        {"a.min.js", "text/javascript; charset=utf-8"},
        {"a.js.map", std::nullopt},
        {".css", "text/css; charset=utf-8"},
        {"css", std::nullopt},
        {"a.", std::nullopt},
        {"a.htm", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(content_type_for(c.name), c.want) << c.name;
}

TEST(Assets, OverlayReplacesInPlaceAndAppends) {
    AssetTable t =
        overlay({entry("app.css", "body{}"), entry("logo.png", "PNG"), entry("index.html", "<p>")});
    // "index.html" lands on "/" at index 0 and "app.css" on index 1, whatever their order in the
    // update. Only "logo.png" has no built-in counterpart, so it goes to the end at index 6.
    EXPECT_EQ(paths(t), (std::vector<std::string>{"/", "/app.css", "/app.js", "/boot.mjs", "/pdf.min.mjs",
                                                  "/pdf.worker.min.mjs", "/logo.png"}));
    EXPECT_EQ(t[0].bytes, "<p>");
    EXPECT_EQ(t[1].bytes, "body{}");
    EXPECT_EQ(t[6].bytes, "PNG");
    EXPECT_EQ(t[6].content_type, "image/png");
    EXPECT_EQ(t[2].bytes, builtin_assets()[2].bytes);  // untouched files stay built in
    EXPECT_EQ(find_asset(t, "/index.html"), nullptr);
    ASSERT_NE(find_asset(t, "/logo.png"), nullptr);
    // The lookup by extension knows no "bin"; overlay() then falls back to the general binary
    // type.
    EXPECT_EQ(overlay({entry("data.bin", "x")}).back().content_type, "application/octet-stream");
}

TEST(Assets, OverlayStartsFromTheBuiltInTable) {
    AssetTable first = overlay({entry("extra.txt", "1")});
    // A file added by the first call must not show up here: 6 + 1 = 7 files there, 6 again here.
    AssetTable second = overlay({entry("app.css", "2")});
    EXPECT_EQ(first.size(), 7u);
    EXPECT_EQ(second.size(), 6u);
    EXPECT_EQ(find_asset(second, "/extra.txt"), nullptr);
}

TEST(Assets, OverlayKeepsTheBytesAlive) {
    AssetTable t;
    {
        // The block ends this pointer's life before the bytes are read, so the string survives
        // only if the table shares its ownership.
        auto data = std::make_shared<const std::string>("kept");
        t = overlay({{"app.css", data}});
    }
    EXPECT_EQ(t[1].bytes, "kept");
}

TEST(Lifetime, WatchdogComparisonsAreStrict) {
    Clock::time_point start{};
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    // While the first argument is false the limit is 180 s from the start; exactly 180 s is not
    // yet over.
    EXPECT_FALSE(run_is_over(false, 0, start + seconds(180), start, start));
    EXPECT_TRUE(run_is_over(false, 0, start + seconds(180) + milliseconds(1), start, start));
    Clock::time_point ended = start + seconds(500);
    // With the flag set the limit is 6 s from the last argument. This moment is 506 s after the
    // start, so it also shows that the 180 s limit is gone.
    EXPECT_FALSE(run_is_over(true, 0, ended + seconds(6), start, ended));
    EXPECT_TRUE(run_is_over(true, 0, ended + seconds(6) + milliseconds(1), start, ended));
    // A count of 1 keeps the run going, even far beyond the 6 s.
    EXPECT_FALSE(run_is_over(true, 1, ended + seconds(60), start, ended));
    EXPECT_FALSE(
        run_is_over(true, 0, start + seconds(3), start, start + seconds(1)));  // 180 s rule no longer applies
}

TEST(Startup, ReadsSwitchesWhole) {
    EXPECT_TRUE(read_switches({"prog", "x", "--no-window"}).no_window);
    // A switch must match in full: other case, an added value or a leading space each make it a
    // different word, which is passed over.
    EXPECT_FALSE(read_switches({"prog", "--NO-WINDOW", "--no-window=1", " --no-window"}).no_window);
    Switches both = read_switches({"prog", "--no-updates", "--no-window"});
    EXPECT_TRUE(both.no_window && both.no_updates);
    EXPECT_FALSE(read_switches({"prog"}).no_updates);
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(hex_of(bytes, 4), "000fa5ff");
}

TEST(Window, BrowserArgumentsInOrder) {
    std::vector<std::string> args = browser_arguments("/p/window-profile", "http://127.0.0.1:1/?k=x");
    // Stops here if the list is short, since the range of nine below would run past its end.
    // Further arguments after the ninth are allowed.
    ASSERT_GE(args.size(), 9u);
    const std::vector<std::string> want = {"--user-data-dir=/p/window-profile",
                                           "--app=http://127.0.0.1:1/?k=x",
                                           "--window-size=1120,860",
                                           "--no-first-run",
                                           "--no-default-browser-check",
                                           "--disable-sync",
                                           "--disable-background-mode",
                                           "--disable-extensions",
                                           "--disable-features=Translate,msEdgeShoppingAssist"};
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 9), want);
}
