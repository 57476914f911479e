// A desktop whose default browser is a recorder: a temporary desktop registers a script for http and https
// addresses that writes each address it is asked to open to a file, so a test sees an opened link without a
// browser.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/support/tokbell_launch.h"
#include "tests/support/child_process.h"

namespace tbtest {

class RecordingBrowser {
 public:
  // The recorder is the user's own default, in `home`'s data home; the rest of the desktop goes beside it.
  explicit RecordingBrowser(const TestHome& home);

  // Points a program's desktop folders at this desktop.
  void configure(Environment& environment) const;
  // The addresses opened so far, oldest first.
  std::vector<std::string> opened() const;

 private:
  std::filesystem::path desktop_;
  std::filesystem::path opened_;
};

}  // namespace tbtest
