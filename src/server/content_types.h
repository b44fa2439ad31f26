// The content types the Host sends, and the one table that maps a file extension to its type.
#pragma once

#include <optional>
#include <string_view>

namespace brantelo {

inline constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";
inline constexpr std::string_view kTextHtml = "text/html; charset=utf-8";
inline constexpr std::string_view kTextCss = "text/css; charset=utf-8";
inline constexpr std::string_view kJson = "application/json; charset=utf-8";
inline constexpr std::string_view kJavaScript = "text/javascript; charset=utf-8";
inline constexpr std::string_view kEventStream = "text/event-stream";
inline constexpr std::string_view kOctetStream = "application/octet-stream";

// Content type for a file name by the text after its last ".", or none.
std::optional<std::string_view> content_type_for(std::string_view name);

}  // namespace brantelo
