/*
 * Brings the host up in a fixed order: harden the process, read the switches, open a loopback
 * listener, fill the shared state, show the address, then serve. The port has to be known before
 * the state is filled, because the host and origin values, the cookie name and the URL all contain
 * it. The state is filled in completely before the watchdog thread and the accept loop receive it.
 */
#include "startup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <thread>

#include "../platform/net.h"
#include "../platform/process.h"
#include "../platform/random.h"
#include "events.h"
#include "handlers.h"
#include "host_state.h"
#include "server.h"
#include "window.h"

namespace brantelo {

namespace {

constexpr int kListenBacklog = 128;

// Gives 64 hex characters, two for each of 32 random bytes. The launch key and the session token
// come from separate calls, so knowing one says nothing about the other.
std::string draw_secret() {
    std::array<std::uint8_t, 32> bytes{};
    if (!platform::random_bytes(bytes.data(), bytes.size())) platform::fatal(kNoRandom);
    return hex_of(bytes.data(), bytes.size());
}

}  // namespace

Switches read_switches(const std::vector<std::string>& args) {
    Switches sw;
    sw.no_window = std::find(args.begin(), args.end(), "--no-window") != args.end();
    sw.no_updates = std::find(args.begin(), args.end(), "--no-updates") != args.end();
    return sw;
}

std::string hex_of(const unsigned char* bytes, std::size_t len) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (std::size_t i = 0; i < len; ++i) {
        // High half first: the byte 0x3A becomes "3a".
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
    }
    return out;
}

void run_host() {
    platform::harden_process();
    Switches sw = read_switches(platform::command_line());
    StartupPage page = startup_page(sw.no_updates);

    platform::net_startup();
    platform::ListenResult listening = platform::listen_loopback(kListenBacklog);
    if (!listening.socket.valid()) platform::fatal("Не удалось запустить программу: " + listening.error);
    int port = platform::bound_port(listening.socket);
    if (port < 0) platform::exit_now(1);

    auto st = std::make_shared<HostState>();
    st->port = port;
    st->host_value = "127.0.0.1:" + std::to_string(port);
    st->origin_value = "http://127.0.0.1:" + std::to_string(port);
    st->launch_key = draw_secret();
    st->cookie_name = "qvrs_" + std::to_string(port);
    st->session_token = draw_secret();
    st->last_stream_end = Clock::now();
    st->prefs = load_prefs();
    st->page = std::move(page.page);
    st->refused = std::move(page.refused);

    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?k=" + st->launch_key;
    if (sw.no_window)
        platform::write_stdout(url + "\n");
    else
        open_window(url);

    // The thread gets its own copy of the shared_ptr, so the state lives as long as the watchdog
    // uses it; being detached, it is never joined.
    std::thread(run_watchdog, st, Clock::now()).detach();
    accept_loop(st, listening.socket);
}

}  // namespace brantelo
