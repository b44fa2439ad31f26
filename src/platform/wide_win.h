// UTF-8 and UTF-16 text for the Windows calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brantelo::platform {

// UTF-8 to UTF-16. A surrogate code point written as three bytes (how to_exact_utf8 carries an unpaired
// surrogate of a file name) becomes that surrogate again; ill-formed bytes become U+FFFD.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);                        // unpaired surrogates become U+FFFD
std::optional<std::string> to_utf8_strict(std::wstring_view wide);  // none for unpaired surrogates

// Every UTF-16 unit kept: an unpaired surrogate is written as its three-byte form (not valid UTF-8, so
// never shown as text), which to_wide turns back into the same name.
std::string to_exact_utf8(std::wstring_view wide);

// The system's description of an error code in the user's language, trailing line breaks removed.
std::string system_message(unsigned long code);

}  // namespace brantelo::platform
