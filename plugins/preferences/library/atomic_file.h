// Whole-file reads and replacements that never leave a half-written file behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/async/future.h"

namespace tokbell {

// The file's bytes, or nothing when there is no such file; any other failure is an error.
tk::Result<std::optional<std::string>> readWholeFile(const std::filesystem::path& file);

// Makes `bytes` the whole content of `file`, creating it when missing. The bytes go to a new file in the
// same directory that is then renamed over the old one, so a process killed meanwhile leaves either the
// old or the new content. A symbolic link keeps pointing where it did: its target is replaced. The file
// keeps its permissions; a new one gets the process's defaults.
tk::Result<void> replaceFileContents(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tokbell
