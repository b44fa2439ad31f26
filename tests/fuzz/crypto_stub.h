// What the stand-in for the platform's SHA-256 and ECDSA verification accepts and records (the update
// check's fuzz target links crypto_stub.cpp instead of the platform's crypto code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "actions/update_check.h"
#include "platform/crypto.h"

namespace brantelo::fuzz {

// The one key and the one signature the stub verification accepts. The signature is 64 bytes, as a real
// one is.
inline constexpr std::string_view kAcceptedSignature =
    "fuzz: stands in for r and s; the stub verification accepts this\n";
static_assert(kAcceptedSignature.size() == 64);
UpdateKey accepted_key();

// What the check handed to the stub last: the bytes it hashed, and the digest it asked to verify.
struct CryptoRecord {
    const std::uint8_t* hashed = nullptr;
    std::size_t hashed_len = 0;
    platform::Digest digest{};
    bool verify_called = false;
    platform::Digest verified_digest{};
};
CryptoRecord& crypto_record();

}  // namespace brantelo::fuzz
