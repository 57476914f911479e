// Checks a laid-out screen as a user sees it: controls apart, texts whole, everything inside the view.
#pragma once

#include <string>
#include <vector>

#include "toolkit/testing/headless_host.h"

namespace tokbell::testing {

struct Control {
  std::string name;  // the nearest key above the control, or its first text
  tk::Rect rect;
};

// The pressable controls of the topmost screen or dialog (what the keyboard reaches), in tree order.
std::vector<Control> controlsOnTop(const tk::testing::HeadlessHost& host);
// Adds a failure for any two controls that overlap, any control outside the view, and any text drawn
// smaller than it measures or outside the view.
void expectLayoutHolds(const tk::testing::HeadlessHost& host, tk::Size view);

}  // namespace tokbell::testing
