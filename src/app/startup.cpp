#include "app/startup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actions/prefs.h"
#include "actions/update.h"
#include "app/host_state.h"
#include "app/messages.h"
#include "app/routes.h"
#include "app/window.h"
#include "base/hex.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/random.h"
#include "server/connections.h"
#include "server/events.h"
#include "server/limits.h"

namespace brantelo {

namespace {

std::string draw_secret() {
    std::array<std::uint8_t, 32> bytes{};
    if (!platform::random_bytes(bytes.data(), bytes.size())) platform::fatal(std::string(msg::kNoRandom));
    return hex_of(bytes.data(), bytes.size());
}

// Removes what writes killed half-way (the Host's own temporary files) from every folder it writes:
// the program folder and the user's updates (updates), the data folder (preferences), Downloads (saves).
void remove_stale_temporary_files() {
    std::vector<std::string> folders;
    if (std::optional<std::string> program = platform::program_folder()) folders.push_back(*program);
    if (std::optional<std::string> data = platform::user_data_folder()) {
        folders.push_back(*data);
        folders.push_back(platform::join_path(*data, "updates"));
    }
    if (Outcome<std::string, platform::FolderFailure> downloads = platform::downloads_folder())
        folders.push_back(*downloads);
    for (const std::string& folder : folders)
        platform::remove_stale_temporary_files(folder, kStaleTemporaryFileSeconds);
}

}  // namespace

Switches read_switches(const std::vector<std::string>& args) {
    Switches sw;
    // Switches match exactly and at any position; other arguments are ignored.
    sw.no_window = std::find(args.begin(), args.end(), "--no-window") != args.end();
    sw.no_updates = std::find(args.begin(), args.end(), "--no-updates") != args.end();
    return sw;
}

void run_host() {
    platform::harden_process();
    Switches sw = read_switches(platform::command_line());
    StartupPage page = startup_page(sw.no_updates);

    if (!platform::net_startup())
        platform::fatal(std::string(msg::kCannotStart) + std::string(msg::kNoSockets));
    Outcome<platform::Socket, platform::SystemError> listening = platform::listen_loopback(kListenBacklog);
    if (!listening) platform::fatal(std::string(msg::kCannotStart) + listening.failure().text());
    const platform::Socket& listener = *listening;
    int port = platform::bound_port(listener);
    if (port < 0) platform::exit_now(1);

    // Lives for the whole run: the process ends without returning from here.
    auto st = std::make_shared<HostState>();
    ServerState& server = st->server;
    server.port = port;
    server.expected_host = "127.0.0.1:" + std::to_string(port);
    server.expected_origin = "http://127.0.0.1:" + std::to_string(port);
    server.launch_key = draw_secret();
    server.cookie_name = "qvrs_" + std::to_string(port);
    server.session_token = draw_secret();
    server.last_stream_end = Clock::now();
    server.page = std::move(page.page);
    st->actions.prefs = load_prefs();
    st->actions.refused = std::move(page.refused);

    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?k=" + server.launch_key;
    if (sw.no_window)
        platform::write_stdout(url + "\n");
    else
        open_window(url);
    // Off the way to the window: a large Downloads folder takes a while to list, and on Windows a file
    // another program holds is waited for.
    std::thread(remove_stale_temporary_files).detach();

    std::thread(run_watchdog, std::ref(server), Clock::now()).detach();
    const Responder respond = [st](const platform::Socket& s, const Request& r) { route(s, *st, r); };
    accept_loop(server, listener, respond);
}

}  // namespace brantelo
