// The process-wide loop: one UI thread, so one loop.
#include "toolkit/loop/ui_loop.h"

#include <cassert>
#include <utility>

namespace tk {

namespace {
// Keeps a borrowed pointer to the one loop that uiLoop() returns, and sees that a Handback still
// holding its target settles it once, by deliver() or abandon().
UiLoop* installed_loop = nullptr;
}

Handback& Handback::operator=(Handback&& other) noexcept {
  if (this != &other) {
    if (target_) target_->abandon();
    target_ = std::move(other.target_);
  }
  return *this;
}

Handback::~Handback() {
  if (target_) target_->abandon();
}

void Handback::post(Task task) {
  assert(target_ && "a Handback posts once");
  // target_ is emptied before deliver() runs, so the destructor finds null and does not abandon
  // work already delivered.
  std::exchange(target_, nullptr)->deliver(std::move(task));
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
