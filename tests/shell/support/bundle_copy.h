// A bundle of a test's own, beside the real one: the executable copied (the engine finds lib/ and data/
// beside it), lib/ and every file of data/ linked to the real bundle, and the files the test names replaced.
#pragma once

#include <filesystem>
#include <map>

#include "tests/support/temp_dir.h"

namespace tbtest {

class BundleCopy {
 public:
  // `replaced` maps paths inside the bundle (as "data/assets/music/x.mp3") to the files to put there.
  BundleCopy(const std::filesystem::path& bundle,
             const std::map<std::filesystem::path, std::filesystem::path>& replaced);
  std::filesystem::path executable() const { return dir_.path() / "tokbell"; }

 private:
  TempDir dir_{"tokbell-bundle"};
};

}  // namespace tbtest
