// The store as the program sets it up, for the benchmarks: a temporary data home holding the program's
// folder, the fake UI loop, the shell's application (which names the folder) and the data directory provider.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <string_view>

#include "tests/support/temp_dir.h"
#include "toolkit/loop/fake_loop.h"

namespace tokbell::bench {

class BenchStore {
 public:
  BenchStore();
  BenchStore(const BenchStore&) = delete;
  BenchStore& operator=(const BenchStore&) = delete;
  ~BenchStore();

  std::filesystem::path file() const;
  void writeFile(std::string_view bytes) const;
  // A new store on an unread file, as at the program's start.
  void restart();

  tk::FakeLoop loop;

 private:
  tbtest::TempDir data_home_{"tokbell-bench-prefs"};
  GApplication* application_ = nullptr;
};

}  // namespace tokbell::bench
