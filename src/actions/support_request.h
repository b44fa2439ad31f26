// The pure reading of POST /support: what the Page sent, checked in a fixed order, before anything is
// sent to the service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "actions/support_form.h"
#include "base/outcome.h"

namespace brantelo {

struct SupportRequest {
    std::string kind;  // "file" or "other"
    std::string email;
    std::string lang;
    std::string_view text;  // within the body
    std::string_view file;  // the rest of the body; empty without an attachment
    std::string name;       // the attachment's cleaned name, empty without one
};

// Checks the query and the body in the order the Page's messages depend on: kind, reply address, the
// rate limit (`wait`: seconds this computer must still wait), text length and text, attachment size and
// name. The first failing check decides the refusal.
Outcome<SupportRequest, SupportRefusal> read_support_request(std::string_view query, std::string_view body,
                                                             std::uint64_t wait);

}  // namespace brantelo
