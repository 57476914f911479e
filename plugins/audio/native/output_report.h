// Says once on standard error that the players cannot be heard (no sound server or card, or the server went
// away), and again only after sound has played since: an outage is one line, not one per tap. Shared by
// the players, each on its own thread.
#pragma once

#include <mutex>
#include <string>

namespace tokbell::audio {

class OutputReport {
 public:
  // Reports `why` ("tokbell: cannot play sound: <why>") unless this outage was reported already.
  void lost(const std::string& why);
  // A sound has played through on a real output: the next loss is a new outage.
  void working();

 private:
  std::mutex mutex_;
  bool reported_ = false;  // guarded by mutex_
};

}  // namespace tokbell::audio
