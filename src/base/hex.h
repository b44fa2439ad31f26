// Hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>

namespace brantelo {

enum class HexCase { lower, upper };

// Appends the two hexadecimal digits of a byte, high digit first.
void append_hex_byte(std::string& out, unsigned char byte, HexCase letters);

// Two lower-case hexadecimal digits per byte.
std::string hex_of(const unsigned char* bytes, std::size_t len);

// The value of one hexadecimal digit (either case), or -1.
int hex_digit_value(char c);

}  // namespace brantelo
