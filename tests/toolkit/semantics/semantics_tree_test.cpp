// The semantics tree as the host receives it: the whole tree once, then only what a frame changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/binding/widgets_binding.h"
#include "toolkit/gestures/tap_region.h"
#include "toolkit/layout/flex.h"
#include "toolkit/layout/padding.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/painting/text.h"
#include "toolkit/semantics/semantics.h"
#include "toolkit/semantics/semantics_owner.h"
#include "toolkit/testing/headless_host.h"

namespace tk {
namespace {

using Update = testing::HeadlessHost::SemanticsUpdate;

// A group of controls whose count, toggle and list of extras the test changes between frames.
class Panel : public StatefulWidget {
 public:
  std::unique_ptr<State> createState() const override;
};

// Holds all the values the tests vary. count, score and extras reach the tree only through a
// rebuild, because build() turns them into widgets, while on is read later by the closure given to
// checkedWhen.
class PanelState : public StateOf<Panel> {
 public:
  WidgetPtr build(BuildContext&) override {
    // Row order matters: the tests expect it as the order of nodes in an update and index the
    // group's children by it, so a row inserted here shifts both.
    std::vector<WidgetPtr> rows{
        make<Semantics>(SemanticsProperties(SemanticsRole::heading), make<Text>("Panel")),
        make<Semantics>(SemanticsProperties(SemanticsRole::button),
                        gestureDetector([this] { ++taps; }, make<Text>("Go"), Key("go"), Focusable::yes)),
        make<Semantics>(
            SemanticsProperties(SemanticsRole::toggleButton, "Loop").checkedWhen([this] { return on; }),
            gestureDetector([this] { on = !on; }, make<SizedBox>(30, 30), Key("loop"), Focusable::yes)),
        make<Semantics>(SemanticsProperties(SemanticsRole::label).announcingChanges(),
                        make<Text>("Count: " + std::to_string(count))),
        make<Semantics>(SemanticsProperties(SemanticsRole::label).announcingChanges(Announce::onceSettled),
                        make<Text>("Score: " + std::to_string(score)))};
    // The text doubles as the key, so a row is matched by its text and not by its position. That
    // lets "b" keep its node when "a" before it goes. Entries must differ, or siblings would share
    // a key.
    for (const std::string& extra : extras)
      rows.push_back(
          make<Semantics>(SemanticsProperties(SemanticsRole::label), make<Text>(extra), Key(extra)));
    // The padding of 10 is what puts the group's rectangle at left 10, top 10. The group is the
    // single root, and every row is a direct child of it.
    return make<Padding>(EdgeInsets::all(10),
                         make<Semantics>(SemanticsProperties(SemanticsRole::group, "panel"),
                                         make<Column>(rows, Flex::Options{.main_axis_size = MainAxisSize::min,
                                                                          .cross_axis_alignment =
                                                                              CrossAxisAlignment::start})));
  }
  // Runs the change inside setState, so the next pumped frame rebuilds with the new values.
  // Setting a field directly schedules no rebuild.
  void change(const std::function<void()>& what) { setState(what); }

  int count = 0;
  int score = 0;
  // Counted without setState, so a tap on "Go" leaves the tree as it was and causes no update.
  int taps = 0;
  bool on = false;
  std::vector<std::string> extras;
};

std::unique_ptr<State> Panel::createState() const {
  return std::make_unique<PanelState>();
}

class SemanticsTree : public ::testing::Test {
 protected:
  // The first frame builds the panel with semantics still off, so its state can be looked up.
  // Semantics are then enabled, and the second frame sends the whole tree. Each test therefore
  // starts with one update waiting, which most of them take first so that later counts cover only
  // their own frames.
  SemanticsTree() {
    host.runApp(make<Panel>());
    host.pump(testing::kFrameInterval);
    panel = &static_cast<PanelState&>(static_cast<StatefulElement*>(host.findType<Panel>().at(0))->state());
    WidgetsBinding::instance().setSemanticsEnabled(true);
    host.pump(testing::kFrameInterval);
  }

  // Expects exactly one node of that name. With none, the test is marked failed and gets an empty
  // node, so the caller can go on without dereferencing an empty result; with several it gets the
  // first. Tests copy the id out when they need it after a later frame.
  const SemanticsNode& named(const std::string& name) {
    auto found = host.semanticsNamed(name);
    EXPECT_EQ(found.size(), 1u) << name;
    static const SemanticsNode none;
    return found.empty() ? none : *found.front();
  }

  // Keeps the order of the update, so comparing the lists also checks the order in which nodes
  // were sent.
  static std::vector<std::string> names(const Update& update) {
    std::vector<std::string> list;
    for (const SemanticsNode& node : update.nodes) list.push_back(node.name);
    return list;
  }

  // With no argument this only pumps a frame. An empty lambda is different: it still goes through
  // setState and so forces a rebuild.
  void frame(const std::function<void()>& change = nullptr) {
    if (change) panel->change(change);
    host.pump(testing::kFrameInterval);
  }

  testing::HeadlessHost host{testing::HeadlessHost::Options{.size = {400, 300}}};
  PanelState* panel = nullptr;
};

TEST_F(SemanticsTree, EnablingSendsTheWholeTreeOnceWithRolesNamesPlacesAndStates) {
  auto updates = host.takeSemanticsUpdates();
  ASSERT_EQ(updates.size(), 1u) << "one update with the frame after enabling, none before";
  EXPECT_EQ(names(updates[0]),
            (std::vector<std::string>{"panel", "Panel", "Go", "Loop", "Count: 0", "Score: 0"}))
      << "parents before children, in reading order; unnamed nodes take the texts below them";
  EXPECT_TRUE(updates[0].removed.empty());

  const SemanticsNode& panel_node = named("panel");
  EXPECT_EQ(host.semanticsRoots(), std::vector<std::uint64_t>{panel_node.id});
  EXPECT_EQ(panel_node.role, SemanticsRole::group);
  // Six nodes were sent, and the group is one of them, which leaves five children. The heading is
  // child 0 and "Go" child 1.
  ASSERT_EQ(panel_node.children.size(), 5u);
  EXPECT_EQ(panel_node.children[1], named("Go").id);
  EXPECT_EQ(panel_node.rect.left, 10) << "placed where the padding put it";
  EXPECT_EQ(panel_node.rect.top, 10);

  struct Expected {
    std::string name;
    SemanticsRole role;
    std::uint32_t states;
    TbSemanticsAction action;
  };
  // States are compared as whole masks, so an unexpected extra bit fails too. "Loop" starts
  // switched off and must not carry the checked bit.
  for (const Expected& e : std::vector<Expected>{
           {"Panel", SemanticsRole::heading, 0, TB_SEMANTICS_ACTION_NONE},
           // Space would tap the first control, so it has the focus before any ring shows.
           {"Go", SemanticsRole::button, TB_SEMANTICS_STATE_FOCUSABLE | TB_SEMANTICS_STATE_FOCUSED,
            TB_SEMANTICS_ACTION_ACTIVATE},
           {"Loop", SemanticsRole::toggleButton, TB_SEMANTICS_STATE_FOCUSABLE, TB_SEMANTICS_ACTION_ACTIVATE},
           {"Count: 0", SemanticsRole::label, TB_SEMANTICS_STATE_LIVE, TB_SEMANTICS_ACTION_NONE},
           {"Score: 0", SemanticsRole::label, TB_SEMANTICS_STATE_LIVE, TB_SEMANTICS_ACTION_NONE}}) {
    const SemanticsNode& node = named(e.name);
    EXPECT_EQ(node.role, e.role) << e.name;
    EXPECT_EQ(node.states, e.states) << e.name;
    EXPECT_EQ(node.action, e.action) << e.name;
    EXPECT_TRUE(node.children.empty()) << e.name << ": controls and texts are leaves";
    EXPECT_GT(node.rect.width, 0) << e.name;
  }
  // The toggle has no text below it, so its name comes from its properties and its size from the
  // 30 by 30 box.
  const Rect loop = named("Loop").rect;
  EXPECT_EQ(loop.width, 30);
  EXPECT_EQ(loop.height, 30);
  EXPECT_GT(loop.top, named("Go").rect.top);
  EXPECT_TRUE(host.takeAnnouncements().empty()) << "the first tree is read, not announced";
}

TEST_F(SemanticsTree, FramesThatChangeNothingSendNothing) {
  host.takeSemanticsUpdates();
  frame();
  frame([] {});  // a rebuild that gives the same tree
  host.pump(testing::kFrameInterval * 10);
  EXPECT_TRUE(host.takeSemanticsUpdates().empty());
  EXPECT_TRUE(host.takeAnnouncements().empty());
}

TEST_F(SemanticsTree, ARebuildSendsOnlyTheNodesItChangedAndAnnouncesALiveOne) {
  host.takeSemanticsUpdates();
  // Taken before the change, because the node can no longer be found under its old name
  // afterwards.
  const std::uint64_t count_id = named("Count: 0").id;
  frame([this] { panel->count = 3; });
  auto updates = host.takeSemanticsUpdates();
  ASSERT_EQ(updates.size(), 1u);
  // The group is absent because its list of children is still the same.
  EXPECT_EQ(names(updates[0]), std::vector<std::string>{"Count: 3"});
  EXPECT_EQ(updates[0].nodes[0].id, count_id) << "a node keeps its id across rebuilds";
  EXPECT_TRUE(updates[0].removed.empty());
  EXPECT_EQ(host.takeAnnouncements(), std::vector<std::string>{"Count: 3"}) << "with the frame that shows it";
}

// Checks that a settling node's changes are spoken once they stand still, a burst only by its last name,
// and that a node spoken at once is not held back by it.
TEST_F(SemanticsTree, ASettlingNodeSpeaksTheLastNameOfABurstOnceItStands) {
  host.takeSemanticsUpdates();
  // Each change comes a third of the settle time plus one frame after the one before, too soon for
  // the earlier name to be spoken. Scores 1 and 2 must never be heard.
  for (int score = 1; score <= 3; ++score) {
    frame([this, score] { panel->score = score; });
    host.pump(kAnnouncementSettle / 3);
  }
  frame([this] { panel->count = 1; });
  EXPECT_EQ(host.takeAnnouncements(), std::vector<std::string>{"Count: 1"}) << "not held back";
  // Counted from the frame that showed score 3, a third of the settle time and one frame have
  // passed. This pump brings that to one frame short of the full time, and the next one to two
  // frames past it. Subtracting the same third that was pumped above keeps any rounding in the
  // division from mattering.
  host.pump(kAnnouncementSettle - kAnnouncementSettle / 3 - testing::kFrameInterval * 2);
  EXPECT_TRUE(host.takeAnnouncements().empty()) << "said before the last change stood long enough";
  host.pump(testing::kFrameInterval * 3);
  EXPECT_EQ(host.takeAnnouncements(), std::vector<std::string>{"Score: 3"});
  host.pump(kAnnouncementSettle * 4);
  EXPECT_TRUE(host.takeAnnouncements().empty()) << "said once";
}

TEST_F(SemanticsTree, ACheckedStateIsReadAtEachPassAndAChangeSendsThatNode) {
  host.takeSemanticsUpdates();
  panel->on = true;  // no rebuild: the toggle looks the same either way
  // The empty change brings about the frame in which the checked callback is read again.
  frame([] {});
  auto updates = host.takeSemanticsUpdates();
  ASSERT_EQ(updates.size(), 1u);
  ASSERT_EQ(names(updates[0]), std::vector<std::string>{"Loop"});
  EXPECT_TRUE(updates[0].nodes[0].has(TB_SEMANTICS_STATE_CHECKED));
  EXPECT_TRUE(host.takeAnnouncements().empty()) << "only live nodes are announced";
}

TEST_F(SemanticsTree, NewAndRemovedNodesRelistTheirParent) {
  host.takeSemanticsUpdates();
  frame([this] { panel->extras = {"a", "b"}; });
  auto added = host.takeSemanticsUpdates();
  ASSERT_EQ(added.size(), 1u);
  // The group is sent again because its list of children changed, and it comes before the new
  // nodes.
  EXPECT_EQ(names(added[0]), (std::vector<std::string>{"panel", "a", "b"}));
  // Both ids are copied now, since "a" can't be looked up by name once it is removed.
  const std::uint64_t a = named("a").id, b = named("b").id;
  EXPECT_EQ(named("panel").children.size(), 7u);

  frame([this] { panel->extras = {"b"}; });
  auto removed = host.takeSemanticsUpdates();
  ASSERT_EQ(removed.size(), 1u);
  // The group has a new child list and "b" a new rectangle. "a" appears only by id, in the removed
  // list.
  EXPECT_EQ(names(removed[0]), (std::vector<std::string>{"panel", "b"})) << "b moved up into a's place";
  EXPECT_EQ(removed[0].removed, std::vector<std::uint64_t>{a});
  EXPECT_EQ(named("b").id, b) << "a keyed node that stays keeps its id";
  EXPECT_EQ(named("panel").children.back(), b);
  EXPECT_EQ(host.semanticsNodes().count(a), 0u);
}

TEST_F(SemanticsTree, ActionsRunTheTapRegionAndFocusMovesTheRing) {
  host.takeSemanticsUpdates();
  auto& binding = WidgetsBinding::instance();
  const std::uint64_t go = named("Go").id;
  // Activating the node runs the tap callback of the region below it, which raises taps to 1.
  EXPECT_TRUE(binding.performSemanticsAction(go, TB_SEMANTICS_ACTION_ACTIVATE));
  EXPECT_EQ(panel->taps, 1);
  EXPECT_FALSE(binding.performSemanticsAction(go, TB_SEMANTICS_ACTION_TAP)) << "not this node's action";
  // A heading offers no action, and the id in the next call belongs to no node. Both calls must
  // return false, and taps staying at 1 shows that no callback ran.
  EXPECT_FALSE(binding.performSemanticsAction(named("Panel").id, TB_SEMANTICS_ACTION_ACTIVATE));
  EXPECT_FALSE(binding.performSemanticsAction(987654, TB_SEMANTICS_ACTION_ACTIVATE));
  EXPECT_EQ(panel->taps, 1);

  EXPECT_FALSE(binding.focusSemanticsNode(named("Panel").id)) << "a heading takes no focus";
  ASSERT_TRUE(binding.focusSemanticsNode(named("Loop").id));
  // The focused state reaches the node only with the next frame, which also sends the first of the
  // two updates counted below.
  host.pump(testing::kFrameInterval);
  EXPECT_TRUE(named("Loop").has(TB_SEMANTICS_STATE_FOCUSED));
  EXPECT_TRUE(binding.focus().showsRing(host.findKey("loop").at(0)));

  host.key(TB_KEY_DOWN, 0xff09, TB_MODIFIER_SHIFT);  // Shift+Tab
  host.pump(testing::kFrameInterval);
  auto moved = host.takeSemanticsUpdates();
  ASSERT_EQ(moved.size(), 2u) << "the focus update, then the Tab one";
  // The names come in tree order, not in the order the focus travelled, which was from "Loop" to
  // "Go".
  EXPECT_EQ(names(moved[1]), (std::vector<std::string>{"Go", "Loop"}))
      << "focus left one and reached the other";
  EXPECT_TRUE(named("Go").has(TB_SEMANTICS_STATE_FOCUSED));
  EXPECT_FALSE(named("Loop").has(TB_SEMANTICS_STATE_FOCUSED));
}

TEST_F(SemanticsTree, DisablingStopsTheUpdatesAndEnablingAgainSendsEverything) {
  host.takeSemanticsUpdates();
  auto& binding = WidgetsBinding::instance();
  binding.setSemanticsEnabled(false);
  // This change falls while semantics are off, so the host first learns of "Count: 1" from the
  // full tree sent after enabling again.
  frame([this] { panel->count = 1; });
  EXPECT_TRUE(host.takeSemanticsUpdates().empty());
  binding.setSemanticsEnabled(true);
  host.pump(testing::kFrameInterval);
  auto updates = host.takeSemanticsUpdates();
  ASSERT_EQ(updates.size(), 1u);
  // The group and its five rows, not just the label that changed. The live label isn't announced
  // either, although its text differs from what the host last received.
  EXPECT_EQ(updates[0].nodes.size(), 6u);
  EXPECT_TRUE(host.takeAnnouncements().empty());
}

}  // namespace
}  // namespace tk
