// Waiting for something another process does: poll the condition until it holds, within a generous limit.
#pragma once

#include <chrono>
#include <thread>

namespace tbtest {

using namespace std::chrono_literals;

// Limits are far above what a loaded CI machine needs; a passing test never waits for them to run out.
inline constexpr std::chrono::milliseconds kStartLimit = 60s;
inline constexpr std::chrono::milliseconds kEventLimit = 30s;

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = kEventLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace tbtest
