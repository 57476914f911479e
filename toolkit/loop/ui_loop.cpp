// The process-wide loop: one UI thread, so one loop.
#include "toolkit/loop/ui_loop.h"

#include <cassert>

namespace tk {

namespace {
UiLoop* installed_loop = nullptr;
}

UiLoop& uiLoop() {
  assert(installed_loop &&
         "no UiLoop installed: start the binding (or install a FakeLoop in the test) first");
  return *installed_loop;
}

void installUiLoop(UiLoop* loop) {
  installed_loop = loop;
}

bool hasUiLoop() {
  return installed_loop != nullptr;
}

}  // namespace tk
