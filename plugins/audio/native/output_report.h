// Says once on standard error that the players cannot be heard (no sound server or card, or the server went
// away), and again only after sound has played since: an outage is one line, not one per tap.
#pragma once

#include <string>

namespace tokbell::audio {

class OutputReport {
 public:
  // Reports `why` ("tokbell: cannot play sound: <why>") unless this outage was reported already.
  void lost(const std::string& why);
  // A sound has played through on a real output: the next loss is a new outage.
  void working() { reported_ = false; }

 private:
  bool reported_ = false;
};

}  // namespace tokbell::audio
