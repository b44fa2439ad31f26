// The pure pieces of saving a workbook: recognising one, and turning a wished-for name into a safe
// Windows file name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brantelo {

// A zip that names "[Content_Types].xml" within its first 256 bytes and "xl/workbook.xml" anywhere,
// more than 200 bytes long. No other part of the zip is looked at.
bool looks_like_workbook(std::string_view body);

// The base name (without extension) that a wished-for name becomes. Never empty; never a device name.
std::string clean_base_name(std::string_view wished);

// Candidate n of a base name: n == 0 gives "base.xlsx", n >= 1 gives "base (n).xlsx".
std::string candidate_file_name(std::string_view base, int n);

// Candidate n of a clean base name, the base shortened by whole code points (and cleaned again) until
// `fits` accepts the file name; none when not even the default name fits.
std::optional<std::string> fitting_file_name(std::string_view base, int n,
                                             const std::function<bool(const std::string&)>& fits);

}  // namespace brantelo
