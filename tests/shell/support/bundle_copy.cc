// Links keep the copy cheap: only the executable and the replaced files are written.
#include "tests/shell/support/bundle_copy.h"

namespace tbtest {

BundleCopy::BundleCopy(const std::filesystem::path& bundle,
                       const std::map<std::filesystem::path, std::filesystem::path>& replaced) {
  namespace fs = std::filesystem;
  fs::copy_file(bundle / "tokbell", executable());
  // The link keeps this path as given, so `bundle` has to be absolute; a relative one would
  // resolve from the copy's folder.
  fs::create_directory_symlink(bundle / "lib", dir_.path() / "lib");
  for (const auto& entry : fs::recursive_directory_iterator(bundle / "data")) {
    // The path from the bundle's root, such as data/assets/music/x.mp3, both looks up `replaced`
    // and places the copy. A key that names no file under data/ has no effect.
    const fs::path relative = fs::relative(entry.path(), bundle);
    const fs::path copy = dir_.path() / relative;
    if (entry.is_directory()) {
      fs::create_directories(copy);
    } else if (auto replacement = replaced.find(relative); replacement != replaced.end()) {
      fs::copy_file(replacement->second, copy);
    } else {
      fs::create_symlink(entry.path(), copy);
    }
  }
}

}  // namespace tbtest
