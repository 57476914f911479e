// Where the bundle lies: lib/ and data/ beside the running executable.
#pragma once

#include <string>

namespace tb {

// The folder of the running executable with every link resolved, or "" when /proc/self/exe cannot be read.
std::string executableDir();
// lib/libtokbell_core.so beside the executable.
std::string applicationLibraryPath();
// data/ beside the executable: the asset bundle's folder (the one holding "assets/").
std::string assetBundleDir();

}  // namespace tb
