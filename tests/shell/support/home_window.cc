// The buttons are 45-pixel squares side by side, the last 16 pixels from the window's bottom right corner.
#include "tests/shell/support/home_window.h"

namespace tbtest {

namespace {

constexpr int kButtonSize = 45;
constexpr int kCornerMargin = 16;

}  // namespace

std::pair<int, int> HomeWindow::bodyRows() {
  const WindowRect window = rect();
  const int bottom = window.height - 1;
  int top = bottom + 1;
  while (top > 0 && x_.pixel(window.x + 2, window.y + top - 1) == kBrandRed) --top;
  return top > bottom ? std::pair{-1, -1} : std::pair{top, bottom};
}

bool HomeWindow::complete() {
  const auto [top, bottom] = bodyRows();
  return top > 0 && top < rect().height / 3;
}

std::pair<int, int> HomeWindow::woodblock() {
  const auto [top, bottom] = bodyRows();
  const WindowRect window = rect();
  return {window.x + window.width / 2, window.y + (top + bottom + 1) / 2};
}

std::pair<int, int> HomeWindow::button(HomeButton which) {
  const WindowRect window = rect();
  const int from_right = 3 - static_cast<int>(which);  // buttons to the right of this one
  const int centre_x = window.width - kCornerMargin - kButtonSize / 2 - from_right * kButtonSize;
  return {window.x + centre_x, window.y + window.height - kCornerMargin - kButtonSize / 2};
}

}  // namespace tbtest
