// Fuzz target: the support service address, from the setting and from the built-in default text. An
// accepted address is one the outgoing request can use as it stands, and written out it reads the same.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/limits.h"
#include "actions/support_address.h"
#include "base/text.h"
#include "check.h"

using namespace brantelo;

namespace {

bool same(const std::optional<ServiceAddress>& a, const std::optional<ServiceAddress>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->host == b->host && a->base_path == b->base_path && a->port == b->port &&
                  a->secure == b->secure);
}

bool host_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool path_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '/' || c == '_' || c == '~';
}

std::string written(const ServiceAddress& a) {
    return std::string(a.secure ? "https://" : "http://") + a.host + ":" + std::to_string(a.port) +
           a.base_path;
}

void check_address(const ServiceAddress& a) {
    FUZZ_CHECK(!a.host.empty() && a.host.size() <= kMaxServiceHostBytes);
    for (char c : a.host) FUZZ_CHECK(host_char(c));  // lower case, nothing that ends the host early
    // Plain http only to this computer.
    FUZZ_CHECK(a.secure || a.host == "127.0.0.1" || a.host == "localhost");
    FUZZ_CHECK(a.port >= 1);
    // A base path goes in front of the request path as it is: "/..." without a trailing "/", and no
    // query, fragment, escape or space.
    FUZZ_CHECK(a.base_path.empty() || (a.base_path.front() == '/' && a.base_path.back() != '/'));
    for (char c : a.base_path) FUZZ_CHECK(path_char(c));
    FUZZ_CHECK(same(parse_service_address(written(a)), a));
}

// The default text's rule written out a second time: the first line neither blank nor "#...".
std::optional<ServiceAddress> reference_default(std::string_view text) {
    for (std::string_view line : split(text, "\n")) {
        line = trim_unicode_space(line);
        if (line.empty() || line.front() == '#') continue;
        return parse_service_address(line);
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    // Trimming, on any bytes: what it takes off at either end is white space and nothing else, and what
    // it leaves has none at its ends.
    const std::string_view kept = trim_unicode_space(text);
    FUZZ_CHECK(trim_unicode_space(kept) == kept);
    const std::size_t front = static_cast<std::size_t>(kept.data() - text.data());
    for (std::string_view cut : {text.substr(0, front), text.substr(front + kept.size())}) {
        FUZZ_CHECK(valid_utf8(cut));
        for (char32_t c : utf8_decode(cut)) FUZZ_CHECK(is_unicode_space(c));
    }

    const std::optional<ServiceAddress> a = parse_service_address(text);
    if (a) check_address(*a);

    // The scheme is matched as written; white space around the text does not count.
    if (!text.starts_with("https://") && !text.starts_with("http://") && trim_unicode_space(text) == text)
        FUZZ_CHECK(!a);
    FUZZ_CHECK(same(parse_service_address(" \t" + std::string(text) + "\u3000\n"), a));

    const std::optional<ServiceAddress> d = default_service_address(text);
    if (d) check_address(*d);
    FUZZ_CHECK(same(d, reference_default(text)));

    // A setting that is there decides alone; a missing, blank or broken one leaves it to the default.
    constexpr std::string_view builtin = "# the maker's service\n\nhttps://support.example.org/help/\n";
    const std::optional<ServiceAddress> fallback = default_service_address(builtin);
    FUZZ_CHECK(fallback && fallback->base_path == "/help");
    const std::optional<ServiceAddress> chosen = service_address_from(std::string(text), builtin);
    if (valid_utf8(text) && !trim_unicode_space(text).empty())
        FUZZ_CHECK(same(chosen, a));
    else
        FUZZ_CHECK(same(chosen, fallback));
    FUZZ_CHECK(same(service_address_from(std::nullopt, text), d));
    return 0;
}
