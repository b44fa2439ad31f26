// Percent-encoding, as in URLs and form fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brantelo {

// ASCII letters, digits, "-", ".", "_", "~" and the characters of `also_kept` stay as they are; every
// other byte becomes "%" and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view bytes, std::string_view also_kept = {});

// "%" and two hexadecimal digits (either case) become that byte; every other byte stays ("+" too). None
// when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace brantelo
