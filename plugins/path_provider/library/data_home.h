// The user's data home: the folder under which programs keep their per-user data.
#pragma once

#include <filesystem>

#include "toolkit/async/future.h"

namespace tokbell {

// The error of dataHome() when neither variable gives a folder.
inline constexpr char kHomeNotSetMessage[] =
    "The \"HOME\" environment variable is not set. This package (and POSIX) requires that HOME be set.";

// XDG_DATA_HOME when set and not empty (unchanged, so a relative value stays relative to the current
// directory), otherwise HOME/.local/share. Read from the environment on every call.
tk::Result<std::filesystem::path> dataHome();

}  // namespace tokbell
