// The compiled drawings written out as the C++ source of the toolkit's picture tables.
#pragma once

#include <string>
#include <vector>

#include "tools/picture_compiler/painting.h"

namespace picture_compiler {

// The source file holding `drawings`, in order, as kCompiledPictures.
std::string source(const std::vector<Drawing>& drawings);

}  // namespace picture_compiler
