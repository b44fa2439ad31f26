# Support messages: the built-in service address.

set(BRANTELO_SUPPORT_DEFAULT_FILE "${CMAKE_SOURCE_DIR}/cmake/support_address.txt"
    CACHE FILEPATH "Text file holding the built-in support service address (first line not blank or #)")

# The text becomes a byte array, so any content survives without quoting rules.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BRANTELO_SUPPORT_DEFAULT_FILE}")
file(READ "${BRANTELO_SUPPORT_DEFAULT_FILE}" _support_default_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _support_default_bytes "${_support_default_hex}")
set(_support_default_dir "${CMAKE_BINARY_DIR}/generated/support")
file(CONFIGURE OUTPUT "${_support_default_dir}/support_default.h" CONTENT
"// Generated from @BRANTELO_SUPPORT_DEFAULT_FILE@.
#pragma once

#include <string_view>

namespace brantelo {

inline constexpr char kSupportDefaultBytes[] = {@_support_default_bytes@ '\\0'};
inline constexpr std::string_view kSupportDefaultText{kSupportDefaultBytes, sizeof kSupportDefaultBytes - 1};

}  // namespace brantelo
" @ONLY)
target_include_directories(brantelo_actions PRIVATE "${_support_default_dir}")

