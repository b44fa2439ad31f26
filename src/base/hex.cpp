/*
 * Turns bytes into hexadecimal digits through one lookup table, and single digits back into
 * numbers by range checks.
 */
#include "base/hex.h"

namespace brantelo {

namespace {

// The sixteen digits with lower-case letters, then with upper-case ones.
constexpr char kHexDigits[] = "0123456789abcdef0123456789ABCDEF";

}  // namespace

void append_hex_byte(std::string& out, unsigned char byte, HexCase letters) {
    // The table holds both cases end to end, so the upper-case digits start 16 further on: byte
    // 0xAF then takes digits[10] and digits[15], giving "AF".
    const char* digits = kHexDigits + (letters == HexCase::upper ? 16 : 0);
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 15]);
}

std::string hex_of(const unsigned char* bytes, std::size_t len) {
    std::string out;
    out.reserve(len * 2);
    for (std::size_t i = 0; i < len; ++i) append_hex_byte(out, bytes[i], HexCase::lower);
    return out;
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace brantelo
