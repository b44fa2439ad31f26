// The decisions behind the Windows folders, apart from the calls that ask the system, so that they can be
// tried with names the system would rarely give.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace brantelo::platform {

// The Downloads folder from the shell's known folder (empty when the shell gave none) and the profile
// folder: a known folder that is not absolute is not used; one that cannot be written as UTF-8 is not
// representable (a lossy text would name another folder).
Outcome<std::string, FolderFailure> downloads_from(std::wstring_view known,
                                                   const std::optional<std::string>& profile);

// The folder of the executable's full path; none when it has no folder or cannot be written as UTF-8.
std::optional<std::string> program_folder_from(std::wstring_view module_path);

}  // namespace brantelo::platform
