// JSON text.
#pragma once

#include <string>
#include <string_view>

namespace brantelo {

// A JSON string literal of the text.
std::string json_text(std::string_view text);

}  // namespace brantelo
