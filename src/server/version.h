// Program and page versions: three unsigned 16-bit numbers compared in order.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace brantelo {

struct Version {
    std::uint16_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
    std::string text() const {
        return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    }
};

inline constexpr Version kProgramVersion{2, 0, 0};
inline constexpr int kApiLevel = 2;

}  // namespace brantelo
