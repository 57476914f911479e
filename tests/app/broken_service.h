// A service whose installation always fails.
#pragma once

#include <stdexcept>

namespace tokbell::testing {

struct BrokenService {
  static void registerWith() { throw std::runtime_error("no backend for this desktop"); }
};

}  // namespace tokbell::testing
