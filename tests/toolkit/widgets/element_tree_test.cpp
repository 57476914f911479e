// The element tree: states kept across rebuilds, rebuilds coalesced into frames, no idle frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/binding/widgets_binding.h"
#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/flex.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/painting/opacity.h"
#include "toolkit/painting/text.h"
#include "toolkit/testing/headless_host.h"

namespace tk {
namespace {

// A stateful leaf that counts its builds and remembers its own identity.
class Probe : public StatefulWidget {
 public:
  Probe(std::string label, Key key = {}) : StatefulWidget(std::move(key)), label_(std::move(label)) {}
  std::unique_ptr<State> createState() const override;
  std::string label_;
};

class ProbeState : public StateOf<Probe> {
 public:
  static inline int created = 0;
  ProbeState() : serial(++created) {}
  WidgetPtr build(BuildContext&) override {
    if (std::exchange(fail_next, false)) throw std::runtime_error("the build failed");
    ++builds;
    return make<SizedBox>(10, 10);
  }
  void bump() {
    setState([] {});
  }
  int serial;
  int builds = 0;
  bool fail_next = false;  // the next build throws, as a fault in a screen's code would
};

std::unique_ptr<State> Probe::createState() const {
  return std::make_unique<ProbeState>();
}

// A parent whose children list the test swaps between frames.
class Parent : public StatefulWidget {
 public:
  std::unique_ptr<State> createState() const override;
};
class ParentState : public StateOf<Parent> {
 public:
  WidgetPtr build(BuildContext&) override { return make<Row>(children); }
  void show(std::vector<WidgetPtr> next) {
    setState([&] { children = std::move(next); });
  }
  std::vector<WidgetPtr> children;
};
std::unique_ptr<State> Parent::createState() const {
  return std::make_unique<ParentState>();
}

template <class S>
S& stateOf(Element* element) {
  return static_cast<S&>(static_cast<StatefulElement*>(element)->state());
}

std::vector<int> serials(testing::HeadlessHost& host) {
  std::vector<int> list;
  for (Element* e : host.findType<Probe>()) list.push_back(stateOf<ProbeState>(e).serial);
  return list;
}

class ElementTree : public ::testing::Test {
 protected:
  ElementTree() {
    host.runApp(make<Parent>());
    host.pump(testing::kFrameInterval);
    parent = &stateOf<ParentState>(host.findType<Parent>().at(0));
  }
  testing::HeadlessHost host;
  ParentState* parent = nullptr;
};

TEST_F(ElementTree, KeepsStatesByPositionAndTypeAndMovesKeyedOnes) {
  parent->show({make<Probe>("a"), make<Probe>("b", Key("b")), make<Probe>("c", Key("c"))});
  host.pump(testing::kFrameInterval);
  const std::vector<int> first = serials(host);
  ASSERT_EQ(first.size(), 3u);

  // Same types in the same places, keyed ones swapped: every state survives, the keyed ones move along.
  parent->show({make<Probe>("a2"), make<Probe>("c", Key("c")), make<Probe>("b", Key("b"))});
  host.pump(testing::kFrameInterval);
  EXPECT_EQ(serials(host), (std::vector<int>{first[0], first[2], first[1]}));

  // Another type at a position replaces the state there.
  parent->show({make<SizedBox>(1, 1), make<Probe>("c", Key("c"))});
  host.pump(testing::kFrameInterval);
  EXPECT_EQ(serials(host), (std::vector<int>{first[2]}));
}

TEST_F(ElementTree, StateChangesAreCoalescedIntoOneRebuildInTheNextFrame) {
  parent->show({make<Probe>("a")});
  host.pump(testing::kFrameInterval);
  auto& probe = stateOf<ProbeState>(host.findType<Probe>().at(0));
  const int builds = probe.builds;
  const long frames = host.framesDrawn();

  probe.bump();
  probe.bump();
  probe.bump();
  EXPECT_TRUE(host.frameRequested()) << "a state change schedules a frame";
  EXPECT_EQ(probe.builds, builds) << "and does not rebuild inside the call";
  host.pump(testing::kFrameInterval);
  EXPECT_EQ(probe.builds, builds + 1);
  EXPECT_EQ(host.framesDrawn(), frames + 1);

  // Idle: nothing asks for frames, so ten seconds draw none.
  EXPECT_FALSE(host.frameRequested());
  host.pump(std::chrono::seconds(10));
  EXPECT_EQ(host.framesDrawn(), frames + 1);
}

// Checks that a frame whose build throws still ends, so that the engine's fence skips one frame and no more:
// the failed frame asks for no other by itself, and the next change asks for one and is drawn.
TEST_F(ElementTree, AFrameThatThrowsEndsAndTheNextChangeIsDrawn) {
  parent->show({make<Probe>("a")});
  host.pump(testing::kFrameInterval);
  auto& probe = stateOf<ProbeState>(host.findType<Probe>().at(0));
  const int builds = probe.builds;

  probe.fail_next = true;
  probe.bump();
  EXPECT_THROW(host.pump(testing::kFrameInterval), std::runtime_error);
  EXPECT_FALSE(host.frameRequested());

  probe.bump();
  EXPECT_TRUE(host.frameRequested()) << "the failed frame turned the next change away";
  host.pump(testing::kFrameInterval);
  EXPECT_EQ(probe.builds, builds + 1);
  EXPECT_FALSE(host.frameRequested());
}

TEST_F(ElementTree, AChildRebuiltByItsParentIsNotBuiltAgainInTheSameFrame) {
  parent->show({make<Probe>("a")});
  host.pump(testing::kFrameInterval);
  auto& probe = stateOf<ProbeState>(host.findType<Probe>().at(0));
  const int builds = probe.builds;
  probe.bump();                       // the child asks first,
  parent->show({make<Probe>("a2")});  // then its parent hands it a new widget
  host.pump(testing::kFrameInterval);
  EXPECT_EQ(probe.builds, builds + 1);
}

// A dirty element that its parent's rebuild removes, in the same pass, must not be rebuilt (it is freed).
TEST_F(ElementTree, ElementsRemovedWhileDirtyAreNotTouchedByTheSamePass) {
  struct Case {
    const char* name;
    std::vector<WidgetPtr> before;
    std::vector<WidgetPtr> after;
    std::size_t probes_left;
  };
  const std::vector<Case> cases{
      {"dropped", {make<Probe>("a")}, {}, 0},
      {"replaced by another type", {make<Probe>("a")}, {make<SizedBox>(1, 1)}, 0},
      {"inside a dropped subtree",
       {make<Row>(std::vector<WidgetPtr>{make<Probe>("a"), make<Probe>("b")})},
       {},
       0},
      {"keyed, beside one that stays",
       {make<Probe>("a", Key("a")), make<Probe>("b", Key("b"))},
       {make<Probe>("b", Key("b"))},
       1},
  };
  for (const Case& c : cases) {
    parent->show(c.before);
    host.pump(testing::kFrameInterval);
    for (Element* e : host.findType<Probe>()) stateOf<ProbeState>(e).bump();
    parent->show(c.after);
    host.pump(testing::kFrameInterval);
    EXPECT_EQ(host.findType<Probe>().size(), c.probes_left) << c.name;
    EXPECT_FALSE(host.frameRequested()) << c.name << ": nothing is left dirty";
  }
}

// A rebuild repaints an element only when its new widget paints differently; a layout widget, childless or
// not, draws nothing itself and is never repainted on its own.
TEST_F(ElementTree, ARebuildRepaintsOnlyWhatPaintsDifferently) {
  const TextStyle style{.size = 14.0, .weight = 400, .color = kBlack};
  auto box = [](Color color) { return make<SizedBox>(20, 20, make<ColoredBox>(color, nullptr)); };
  auto faded = [](double opacity) {
    return make<Opacity>(opacity, make<SizedBox>(20, 20, make<ColoredBox>(kBlack, nullptr)));
  };
  const Color red{0xFFFF0000}, blue{0xFF0000FF};
  struct Case {
    const char* name;
    std::function<WidgetPtr()> before, after;
    bool repainted;
  };
  const std::vector<Case> cases{
      {"the same text", [&] { return make<RawText>("12", style); },
       [&] { return make<RawText>("12", style); }, false},
      {"another text", [&] { return make<RawText>("12", style); }, [&] { return make<RawText>("13", style); },
       true},
      {"another text colour", [&] { return make<RawText>("12", style); },
       [&] { return make<RawText>("12", TextStyle{.color = red}.over(style)); }, true},
      {"the same fill", [&] { return box(red); }, [&] { return box(red); }, false},
      {"another fill", [&] { return box(red); }, [&] { return box(blue); }, true},
      {"the same opacity", [&] { return faded(0.5); }, [&] { return faded(0.5); }, false},
      {"another opacity over the same child", [&] { return faded(1); }, [&] { return faded(0.5); }, true},
      {"an empty spacer", [] { return make<SizedBox>(8, 8); }, [] { return make<SizedBox>(8, 8); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parent->show({make<SizedBox>(30, 30), c.before()});
    host.pump(testing::kFrameInterval);
    parent->show({make<SizedBox>(30, 30), c.after()});
    host.pump(testing::kFrameInterval);
    const auto& damage = host.lastDamage();
    ASSERT_TRUE(damage.has_value());
    if (!c.repainted) {
      EXPECT_TRUE(damage->empty()) << ::testing::PrintToString(*damage);
      continue;
    }
    // The changed element's place, with the margin for antialiasing, out to whole pixels.
    auto& row = static_cast<RenderElement&>(*host.findType<Row>().at(0));
    const Rect at = testing::HeadlessHost::rectOf(row.child(1));
    const double left = std::floor(at.left - 2), top = std::floor(at.top - 2);
    const Rect expected{left, top, std::ceil(at.left + at.width + 2) - left,
                        std::ceil(at.top + at.height + 2) - top};
    EXPECT_EQ(*damage, (std::vector<Rect>{expected}));
    parent->show({});
    host.pump(testing::kFrameInterval);
  }
}

}  // namespace
}  // namespace tk
