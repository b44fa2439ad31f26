// The accept loop and the procedure of one connection.
#pragma once

#include <memory>

#include "../platform/net.h"
#include "host_state.h"

namespace brantelo {

inline constexpr unsigned kMaxConnections = 48;

// Serves connections for the rest of the run.
[[noreturn]] void accept_loop(const std::shared_ptr<HostState>& st, const platform::Socket& listener);

// One request on one connection; the connection's thread body.
void serve_connection(std::shared_ptr<HostState> st, platform::Socket s);

}  // namespace brantelo
