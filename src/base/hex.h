// Hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>

namespace brantelo {

// Two lower-case hexadecimal digits per byte.
std::string hex_of(const unsigned char* bytes, std::size_t len);

// The value of one hexadecimal digit (either case), or -1.
int hex_digit_value(char c);

}  // namespace brantelo
