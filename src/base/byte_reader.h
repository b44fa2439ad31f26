// Reads little-endian fields from the front of a byte string, one after another. Every take fails
// (and leaves the reader where it was) when too few bytes are left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brantelo {

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : rest_(bytes) {}

    std::optional<std::uint8_t> take_u8() {
        if (rest_.size() < 1) return std::nullopt;
        const auto v = static_cast<std::uint8_t>(rest_[0]);
        rest_.remove_prefix(1);
        return v;
    }

    std::optional<std::uint16_t> take_u16() {
        if (rest_.size() < 2) return std::nullopt;
        const auto v = static_cast<std::uint16_t>(byte(0) | (byte(1) << 8));
        rest_.remove_prefix(2);
        return v;
    }

    std::optional<std::uint32_t> take_u32() {
        if (rest_.size() < 4) return std::nullopt;
        const std::uint32_t v = byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
        rest_.remove_prefix(4);
        return v;
    }

    std::optional<std::string_view> take_bytes(std::size_t n) {
        if (rest_.size() < n) return std::nullopt;
        const std::string_view v = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return v;
    }

    std::size_t left() const { return rest_.size(); }
    bool at_end() const { return rest_.empty(); }

private:
    std::uint32_t byte(std::size_t i) const { return static_cast<unsigned char>(rest_[i]); }

    std::string_view rest_;
};

}  // namespace brantelo
