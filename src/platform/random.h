// Per-run secrets from the operating system's random source.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brantelo::platform {

// Fills buf with len random bytes; false when the system reports failure.
[[nodiscard]] bool random_bytes(std::uint8_t* buf, std::size_t len);

}  // namespace brantelo::platform
