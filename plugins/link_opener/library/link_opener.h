// Opens web addresses in the desktop's default browser, through the native link-opening plugin.
//
//  [x] http and https addresses only; anything else fails here without reaching the plugin
//  [x] asynchronous; the answer (opened or not) comes as a later task and may be ignored
//  [x] every call opens again: nothing is merged or suppressed
#pragma once

#include <string>

#include "toolkit/async/future.h"

namespace tokbell {

class LinkOpener {
 public:
  LinkOpener() = delete;

  // Installs the process-wide opener. Throws std::runtime_error when no engine host is attached.
  static void registerWith();

  // True when the desktop opened `url`, false when it could not; fails for an address that is not a web
  // address, when no opener is installed, or when the plugin does not answer.
  static tk::Future<bool> openLink(const std::string& url);
};

}  // namespace tokbell
