// The home screen of a running tokbell as a test sees it on the X display: where its body, its woodblock
// and its four buttons are.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <utility>

#include "tests/shell/support/x_connection.h"

namespace tbtest {

inline constexpr uint32_t kBrandRed = 0x842029;

// The buttons at the bottom right, from left to right.
enum class HomeButton { reset, autoTap, sound, about };

class HomeWindow {
 public:
  HomeWindow(XConnection& x, Window window) : x_(x), window_(window) {}

  Window window() const { return window_; }
  WindowRect rect() { return x_.rectOf(window_); }
  // The body: the rows below the top bar, found as the unbroken run of brand-red rows that ends at the
  // bottom of the window's left edge; {-1, -1} while there is none.
  std::pair<int, int> bodyRows();
  // The screen is complete once the body reaches up to the top bar (a first frame may be on screen in part).
  bool complete();
  // Where to press, in root coordinates: the woodblock in the middle of the body, and each button.
  std::pair<int, int> woodblock();
  std::pair<int, int> button(HomeButton which);

 private:
  XConnection& x_;
  Window window_;
};

}  // namespace tbtest
