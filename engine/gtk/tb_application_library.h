// Loading the application library and checking its interface table.
#pragma once

#include <string>

#include "tokbell_engine/tb_library.h"

namespace tb {

// Loads the library at `path` and returns its interface table, or nullptr with a one-line reason in `error`.
// The library stays loaded for the rest of the process: its tasks, timers and static objects outlive any
// view.
const TbLibraryInterface* loadApplicationLibrary(const std::string& path, std::string* error);

}  // namespace tb
