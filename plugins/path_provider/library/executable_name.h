// The running program's name as the file system knows it, for naming its data folder.
#pragma once

#include <filesystem>
#include <string>

#include "toolkit/async/future.h"

namespace tokbell {

// The link the kernel keeps to the running executable.
inline const std::filesystem::path kSelfExecutableLink{"/proc/self/exe"};

// `file_name` without its extension: the part from the last "." on, unless that "." is the first character.
std::string withoutExtension(const std::string& file_name);

// The last component of `link` with every symbolic link followed, without its extension.
tk::Result<std::string> executableName(const std::filesystem::path& link = kSelfExecutableLink);

}  // namespace tokbell
