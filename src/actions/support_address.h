// The address of the maker's support service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brantelo {

struct ServiceAddress {
    std::string host;       // lower case
    std::string base_path;  // empty or "/..." without a trailing "/"
    std::uint16_t port = 443;
    bool secure = true;
};

// The environment variable that holds the service address setting.
inline constexpr const char* kServiceAddressVariable = "BRANTELO_SUPPORT_URL";

// One address text (white space around it is ignored); none when it is not acceptable.
std::optional<ServiceAddress> parse_service_address(std::string_view text);

// The first line of a built-in default text that is neither blank nor a "#" comment, parsed.
std::optional<ServiceAddress> default_service_address(std::string_view default_text);

// The setting (the variable's value, none when unset) decides when it is valid UTF-8 and not blank;
// otherwise the default text does.
std::optional<ServiceAddress> service_address_from(const std::optional<std::string>& setting,
                                                   std::string_view default_text);

// The setting when present, else the built-in default; none when neither gives a valid address.
// Read anew on every call.
std::optional<ServiceAddress> read_service_address();

}  // namespace brantelo
