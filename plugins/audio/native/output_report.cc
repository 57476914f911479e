// The line goes straight to standard error: the library side is not told, as it answers no audio failure.
#include "plugins/audio/native/output_report.h"

#include <cstdio>

namespace tokbell::audio {

void OutputReport::lost(const std::string& why) {
  std::lock_guard lock(mutex_);
  if (reported_) return;
  reported_ = true;
  std::fprintf(stderr, "tokbell: cannot play sound: %s\n", why.c_str());
}

void OutputReport::working() {
  std::lock_guard lock(mutex_);
  reported_ = false;
}

}  // namespace tokbell::audio
