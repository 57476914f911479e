// Writes the home screen as the headless host draws it, from a fresh data home, to the PNG file named by the
// first argument.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/main.h"
#include "plugins/path_provider/library/path_provider.h"
#include "plugins/preferences/library/preference_store.h"
#include "toolkit/testing/headless_host.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " ASSET_DIR OUTPUT.png\n";
    return 2;
  }
  // A fresh data home, so the picture shows a first start and never the user's own count.
  std::string pattern = std::filesystem::temp_directory_path() / "tokbell-screenshot-XXXXXX";
  const std::filesystem::path data_home = mkdtemp(pattern.data());
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  {
    tk::testing::HeadlessHost host({.asset_dir = argv[1], .capture_output = true});
    tokbell::PathProvider::registerWith();
    tokbell::PreferenceStore::registerWith();
    host.runApp(tk::make<tokbell::MyApp>());
    host.pump(tk::testing::kFrameInterval);
    host.settle();
    host.writePng(argv[2]);
  }
  std::filesystem::remove_all(data_home);
  return 0;
}
