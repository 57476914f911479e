// Installs and removes what the store needs, in the order the program does.
#include "bench/preferences/bench_store.h"

#include <fstream>

#include "plugins/path_provider/library/path_provider.h"
#include "plugins/preferences/library/preference_store.h"

namespace tokbell::bench {

BenchStore::BenchStore() {
  g_setenv("XDG_DATA_HOME", data_home_.path().c_str(), TRUE);
  std::filesystem::create_directories(file().parent_path());
  tk::installUiLoop(&loop);
  // As in the program, the shell's application names the folder and its id is found once.
  application_ = g_application_new("com.quorrel.tokbell", G_APPLICATION_NON_UNIQUE);
  g_application_set_default(application_);
  PathProvider::installForTesting(std::make_shared<PathProvider>());
  restart();
}

BenchStore::~BenchStore() {
  loop.runPending();
  PreferenceStore::resetForTesting();
  loop.runPending();
  PathProvider::installForTesting(nullptr);
  tk::installUiLoop(nullptr);
  g_application_set_default(nullptr);
  g_object_unref(application_);
}

std::filesystem::path BenchStore::file() const {
  return data_home_.path() / "com.quorrel.tokbell" / "preferences.json";
}

void BenchStore::writeFile(std::string_view bytes) const {
  std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;
}

void BenchStore::restart() {
  loop.runPending();
  PreferenceStore::resetForTesting();
  PreferenceStore::registerWith();
}

}  // namespace tokbell::bench
