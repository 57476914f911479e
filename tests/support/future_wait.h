// Spinning the GLib main context until a toolkit future has answered.
#pragma once

#include <memory>
#include <optional>

#include "tests/support/wait.h"
#include "toolkit/async/future.h"

namespace tbtest {

// The outcome of `future`, or nullopt when nothing came within the limit.
template <class T, class Turn = NoTurn>
std::optional<tk::Result<T>> waitFor(const tk::Future<T>& future, Turn turn = {}) {
  // Shared with the listener, which outlives this call when the limit passes first.
  auto outcome = std::make_shared<std::optional<tk::Result<T>>>();
  future.listen([outcome](const tk::Result<T>& result) { *outcome = result; });
  spinUntil([&] { return outcome->has_value(); }, turn);
  return *outcome;
}

}  // namespace tbtest
