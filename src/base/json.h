// JSON text.
#pragma once

#include <string>
#include <string_view>

namespace brantelo {

// A JSON string literal of the text; ill-formed UTF-8 is written as U+FFFD, one per byte that starts
// no valid sequence.
std::string json_text(std::string_view text);

}  // namespace brantelo
