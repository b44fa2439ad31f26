// What net_posix.cpp and net_win.cpp both read from a socket address the system filled in. POSIX
// sockets and Winsock give the address types and families the same names, so each of those files
// includes its own socket headers first and then this one; nothing else includes it.
#pragma once

#include <cstring>

#include "platform/net.h"

namespace brantelo::platform {

// The address of an IPv4 or IPv6 socket address; unknown for any other family.
inline PeerAddress address_of(const sockaddr_storage& addr) {
    PeerAddress out;
    if (addr.ss_family == AF_INET) {
        out.family = PeerAddress::Family::ipv4;
        std::memcpy(out.bytes.data(), &reinterpret_cast<const sockaddr_in*>(&addr)->sin_addr, 4);
    } else if (addr.ss_family == AF_INET6) {
        out.family = PeerAddress::Family::ipv6;
        std::memcpy(out.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_addr, 16);
    }
    return out;
}

// The port of an IPv4 or IPv6 socket address; -1 for any other family.
inline int port_of(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port);
    return -1;
}

}  // namespace brantelo::platform
