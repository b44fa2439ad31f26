// UTF-8 and UTF-16 text for the Windows calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brantelo::platform {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);                        // unpaired surrogates become U+FFFD
std::optional<std::string> to_utf8_strict(std::wstring_view wide);  // none for unpaired surrogates

// The system's description of an error code in the user's language, trailing line breaks removed.
std::string system_message(unsigned long code);

}  // namespace brantelo::platform
