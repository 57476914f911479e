/*
 * Collects the focusable tap regions of the topmost focus scope and reports, as test failures,
 * controls that collide or leave the view and texts given less room than they need. Both the
 * control list and the text check are limited to that scope, so whatever lies beneath an open
 * dialog is ignored. Names and scope membership are both found by walking up the parent chain.
 */
#include "tests/app/layout_checks.h"

#include <gtest/gtest.h>

#include "toolkit/gestures/tap_region.h"
#include "toolkit/painting/text.h"
#include "toolkit/widgets/focus_scope.h"

namespace tokbell::testing {
namespace {

// Strict comparisons let neighbours share an edge: a control spanning 0 to 44 and one starting at
// 44 do not overlap.
bool overlap(const tk::Rect& a, const tk::Rect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

bool inside(const tk::Rect& r, tk::Size view) {
  return r.left >= 0 && r.top >= 0 && r.left + r.width <= view.width && r.top + r.height <= view.height;
}

// The name only labels failures; "?" stands in when no element up to the root has a key.
std::string nameOf(tk::Element& element) {
  for (tk::Element* e = &element; e; e = e->parent())
    if (!e->widget().key().empty()) return e->widget().key().value();
  return "?";
}

// Takes the last scope found as the topmost, so it depends on the order in which `findType`
// returns matches. Null when there is no scope.
tk::Element* topScope(const tk::testing::HeadlessHost& host) {
  auto scopes = host.findType<tk::FocusScope>();
  return scopes.empty() ? nullptr : scopes.back();
}

// An element counts as within itself. With a null scope the walk ends before it can match, so
// nothing is within it and `controlsOnTop` returns an empty list.
bool within(tk::Element* element, tk::Element* scope) {
  for (tk::Element* e = element; e; e = e->parent())
    if (e == scope) return true;
  return false;
}

}  // namespace

std::vector<Control> controlsOnTop(const tk::testing::HeadlessHost& host) {
  tk::Element* scope = topScope(host);
  std::vector<Control> controls;
  for (tk::Element* e : host.findType<tk::TapRegion>()) {
    auto& region = static_cast<const tk::TapRegion&>(e->widget());
    if (region.focusable() == tk::Focusable::no || !within(e, scope)) continue;
    controls.push_back({nameOf(*e), tk::testing::HeadlessHost::rectOf(*e)});
  }
  return controls;
}

void expectLayoutHolds(const tk::testing::HeadlessHost& host, tk::Size view) {
  const auto controls = controlsOnTop(host);
  // Without this an empty screen would pass, as the loop below would have nothing to check.
  EXPECT_FALSE(controls.empty());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_TRUE(inside(controls[i].rect, view)) << controls[i].name << " leaves the view";
    // Starting at i + 1 compares each pair once: three controls give three comparisons.
    for (std::size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(overlap(controls[i].rect, controls[j].rect))
          << controls[i].name << " overlaps " << controls[j].name;
  }
  tk::Element* scope = topScope(host);
  for (tk::Element* e : host.findType<tk::RawText>()) {
    if (!within(e, scope)) continue;
    auto& text = static_cast<const tk::RawText&>(e->widget());
    const tk::Rect rect = tk::testing::HeadlessHost::rectOf(*e);
    // What the text measures with no limit, against what it was given.
    const tk::Size natural = text.layout(static_cast<tk::RenderElement&>(*e), tk::BoxConstraints{});
    EXPECT_GE(rect.width, natural.width) << '"' << text.text() << "\" is cut short";
    EXPECT_GE(rect.height, natural.height) << '"' << text.text() << "\" is cut off";
    EXPECT_TRUE(inside(rect, view)) << '"' << text.text() << "\" leaves the view";
  }
}

}  // namespace tokbell::testing
