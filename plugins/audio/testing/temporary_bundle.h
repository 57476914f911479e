// A bundle folder made for one test run (holding "assets/"), removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace tokbell::audio::testing {

class TemporaryBundle {
 public:
  TemporaryBundle();
  TemporaryBundle(const TemporaryBundle&) = delete;
  TemporaryBundle& operator=(const TemporaryBundle&) = delete;
  ~TemporaryBundle();

  // The folder holding "assets/", as a registrar names it.
  const std::filesystem::path& dir() const { return dir_; }
  // Where a sound named `relative` by the library lives: "<dir>/assets/<relative>".
  std::filesystem::path assetPath(const std::string& relative) const;
  // Writes `bytes` to assetPath(relative), making its folders.
  void writeAsset(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace tokbell::audio::testing
