// The check of an update file: its bytes become a checked update or exactly one refusal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"
#include "server/assets.h"
#include "server/version.h"

namespace brantelo {

// An ECDSA P-256 public key: X then Y, 32 bytes each, big-endian.
using UpdateKey = std::array<std::uint8_t, 64>;

// The key built into the program (from the build setting BRANTELO_UPDATE_PUBLIC_KEY).
const UpdateKey& builtin_update_key();

enum class UpdateRefusal {
    too_large,
    not_an_update,
    bad_signature,
    damaged,
    bad_file_name,
    needs_newer_program
};

// The message of a refusal; for a bad file name only its opening text (see bad_file_name_message).
std::string_view refusal_text(UpdateRefusal r);

// The bad-file-name message for an entry's name: control characters removed, cut to 48 characters.
std::string bad_file_name_message(std::string_view name);

// The name rule for the files an update carries.
bool valid_update_file_name(std::string_view name);

struct CheckedUpdate {
    Version version;
    std::uint16_t api_level = 0;
    std::string note;
    std::vector<UpdateEntry> entries;  // in file order
};

// Why a file did not pass: exactly one refusal and its message.
struct UpdateFault {
    UpdateRefusal refusal = UpdateRefusal::damaged;
    std::string message;
};

Outcome<CheckedUpdate, UpdateFault> check_update(std::string_view bytes, const UpdateKey& key);

}  // namespace brantelo
