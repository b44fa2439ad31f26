// SHA-256 and ECDSA P-256 verification for update files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brantelo::platform {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(const std::uint8_t* data, std::size_t len);

// key: X then Y (32 bytes each, big-endian); sig: r then s (32 bytes each). True only for a valid signature.
bool ecdsa_p256_verify(const std::uint8_t key[64], const Digest& digest, const std::uint8_t sig[64]);

}  // namespace brantelo::platform
