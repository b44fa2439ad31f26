// One blocking outgoing HTTP(S) request to the maker's service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brantelo::platform {

struct HttpsTarget {
    std::string host;
    std::uint16_t port = 443;
    bool secure = true;
};

struct HttpsResult {
    bool ok = false;
    int status = 0;
    std::string body;     // at most 65,536 bytes
    std::string failure;  // short text when !ok
};

HttpsResult send_request(const HttpsTarget& target, const std::string& method, const std::string& full_path,
                         const std::optional<std::string>& body, int timeout_ms);

}  // namespace brantelo::platform
