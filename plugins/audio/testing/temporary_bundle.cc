// The folder comes from the system's temporary directory, so tests name no path of the machine.
#include "plugins/audio/testing/temporary_bundle.h"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <system_error>

namespace tokbell::audio::testing {

// Aborts when no folder can be made, so a constructed bundle has a non-empty dir_ for the other
// methods to build on.
TemporaryBundle::TemporaryBundle() {
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* made = g_dir_make_tmp("tokbell-audio-XXXXXX", &error);
  if (!made) {
    std::cerr << "cannot make a temporary bundle: " << error->message << "\n";
    std::abort();
  }
  dir_ = made;
}

TemporaryBundle::~TemporaryBundle() {
  // The error_code overload reports failures instead of throwing them out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::filesystem::path TemporaryBundle::assetPath(const std::string& relative) const {
  return dir_ / "assets" / relative;
}

void TemporaryBundle::writeAsset(const std::string& relative, const std::string& bytes) const {
  const auto file = assetPath(relative);
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the file is written out before
  // the method returns.
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace tokbell::audio::testing
