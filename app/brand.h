// The program's fixed values shared by its screens.
#pragma once

#include "toolkit/foundation/color.h"

namespace tokbell {

inline constexpr tk::Color brandRed{0xFF842029};

inline constexpr const char* kHomeRoute = "/";
inline constexpr const char* kAboutRoute = "/about_page";

}  // namespace tokbell
