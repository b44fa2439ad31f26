#include "app/window.h"

#include <optional>

#include "app/messages.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace brantelo {

std::vector<std::string> browser_arguments(const std::string& profile, const std::string& url) {
    std::vector<std::string> args{
        "--user-data-dir=" + profile,
        "--app=" + url,
        "--window-size=1120,860",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-sync",
        "--disable-background-mode",
        "--disable-extensions",
        "--disable-features=Translate,msEdgeShoppingAssist",
    };
    for (std::string& extra : platform::extra_browser_args()) args.push_back(std::move(extra));
    return args;
}

void open_window(const std::string& url) {
    // Without a profile folder of its own the browser would mix with the user's browsing: no app window.
    if (std::optional<std::string> data = platform::user_data_folder()) {
        std::string profile = platform::join_path(*data, "window-profile");
        (void)platform::create_folders(profile);  // the browser reports a folder it cannot use
        std::vector<std::string> args = browser_arguments(profile, url);
        for (const std::string& candidate : platform::browser_candidates())
            if (platform::is_regular_file(candidate) && platform::start_process(candidate, args)) return;
    }
    if (platform::shell_open(url)) return;
    platform::fatal(std::string(msg::kNoBrowser));
}

}  // namespace brantelo
