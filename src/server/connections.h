// The accept loop and the procedure of one connection.
#pragma once

#include <functional>

#include "platform/net.h"
#include "server/http.h"
#include "server/server_state.h"

namespace brantelo {

// Sends the one response of an admitted request (the route table's work).
using Responder = std::function<void(const platform::Socket&, const Request&)>;

// Serves connections for the rest of the run.
[[noreturn]] void accept_loop(ServerState& st, const platform::Socket& listener, const Responder& respond);

}  // namespace brantelo
