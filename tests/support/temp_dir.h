// A folder made for one test and removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace tbtest {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "tokbell-test");
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The whole content of a file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace tbtest
