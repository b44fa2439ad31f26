// The socket code that is the same on every system.
#include "platform/net.h"

namespace brantelo::platform {

// The check against self-assignment matters: close() would drop the handle that release() is about
// to hand over.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.release();
    }
    return *this;
}

bool peer_is_loopback(const Socket& s) {
    const PeerAddress a = peer_address(s);
    if (a.family == PeerAddress::Family::ipv4) return a.bytes[0] == 127;
    if (a.family == PeerAddress::Family::ipv6) {
        for (std::size_t i = 0; i < 15; ++i)
            if (a.bytes[i] != 0) return false;
        return a.bytes[15] == 1;
    }
    return false;
}

bool send_all(const Socket& s, const char* buf, std::size_t len) {
    while (len > 0) {
        long sent = send_some(s, buf, len);
        // A return of 0 ends the loop too, since retrying without progress could spin for ever.
        if (sent <= 0) return false;
        buf += sent;
        len -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool send_all(const Socket& s, std::string_view first, std::string_view second) {
    while (!first.empty()) {
        long sent = send_some(s, first, second);
        if (sent <= 0) return false;
        auto moved = static_cast<std::size_t>(sent);
        if (moved < first.size()) {
            first.remove_prefix(moved);
            continue;
        }
        // The send reached into the second piece: with 100 bytes in first, 50 in second and 120
        // sent, 20 come off second and 30 remain.
        second.remove_prefix(moved - first.size());
        first = {};
    }
    return send_all(s, second.data(), second.size());
}

}  // namespace brantelo::platform
