// The home screen as an assistive technology reads it: named controls, their actions, states and messages.
#include <gtest/gtest.h>

#include <set>

#include "tests/app/app_fixture.h"
#include "toolkit/binding/widgets_binding.h"
#include "toolkit/semantics/semantics_owner.h"

namespace tokbell::testing {
namespace {

using tk::SemanticsNode;
using tk::SemanticsRole;

// Drives the home screen through its semantics nodes instead of pointer input: a node is looked up
// by name, acted on by id, and a frame is pumped so that the next lookup sees the outcome.
class HomeSemantics : public AppTest {
 protected:
  // Stored preferences have to be written before this call, as the first count a test reads is
  // expected to come from them.
  void startWithSemantics() {
    start();
    tk::WidgetsBinding::instance().setSemanticsEnabled(true);
    host_->pump(kFrameInterval);
  }
  // Hands out the host's node by reference, so tests read it before the next pump or copy the id.
  // A missing or repeated name is a non-fatal failure, because ASSERT macros cannot be used in a
  // function that returns a value; the static empty node then keeps the reference valid.
  const SemanticsNode& named(const std::string& name) {
    auto found = host_->semanticsNamed(name);
    EXPECT_EQ(found.size(), 1u) << name;
    static const SemanticsNode none;
    return found.empty() ? none : *found.front();
  }
  // Returns whether the action was accepted. The frame is pumped either way, so a refused action
  // also leaves the screen up to date for the checks after it.
  bool perform(const std::string& name, TbSemanticsAction action = TB_SEMANTICS_ACTION_ACTIVATE) {
    const bool ran = tk::WidgetsBinding::instance().performSemanticsAction(named(name).id, action);
    host_->pump(kFrameInterval);
    return ran;
  }
  // Walks the tree depth first, a parent before its children, so a dialog's name comes just ahead
  // of its buttons. A child id with no node makes at() throw, which fails the test.
  std::vector<std::string> readingOrder() {
    std::vector<std::string> names;
    std::function<void(std::uint64_t)> visit = [&](std::uint64_t id) {
      const SemanticsNode& node = host_->semanticsNodes().at(id);
      names.push_back(node.name);
      for (std::uint64_t child : node.children) visit(child);
    };
    for (std::uint64_t root : host_->semanticsRoots()) visit(root);
    return names;
  }
};

TEST_F(HomeSemantics, EveryControlHasItsRoleAndName) {
  writePreferences(R"({"tokbell.credit":7})");
  startWithSemantics();
  // Names are collected even when empty, so an extra or unnamed node breaks this comparison as
  // well as a wrong order.
  EXPECT_EQ(readingOrder(), (std::vector<std::string>{"Tokbell", "当前功德: 7", "木鱼", "重置功德",
                                                      "自动Tokbell", "声音", "关于"}));
  struct Case {
    std::string name;
    SemanticsRole role;
    TbSemanticsAction action;
  };
  for (const Case& c :
       std::vector<Case>{{"Tokbell", SemanticsRole::heading, TB_SEMANTICS_ACTION_NONE},
                         {"当前功德: 7", SemanticsRole::label, TB_SEMANTICS_ACTION_NONE},
                         {"木鱼", SemanticsRole::button, TB_SEMANTICS_ACTION_TAP},
                         {"重置功德", SemanticsRole::button, TB_SEMANTICS_ACTION_ACTIVATE},
                         {"自动Tokbell", SemanticsRole::toggleButton, TB_SEMANTICS_ACTION_ACTIVATE},
                         {"声音", SemanticsRole::toggleButton, TB_SEMANTICS_ACTION_ACTIVATE},
                         {"关于", SemanticsRole::button, TB_SEMANTICS_ACTION_ACTIVATE}}) {
    const SemanticsNode& node = named(c.name);
    EXPECT_EQ(node.role, c.role) << c.name;
    EXPECT_EQ(node.action, c.action) << c.name;
    // A node that offers an action must be focusable, and one that offers none must not be: the
    // heading and the count stay out of the focus order.
    const bool control = c.action != TB_SEMANTICS_ACTION_NONE;
    EXPECT_EQ(node.has(TB_SEMANTICS_STATE_FOCUSABLE), control) << c.name;
  }
  EXPECT_FALSE(named("当前功德: 7").has(TB_SEMANTICS_STATE_LIVE)) << "the count as loaded is no news";
  EXPECT_TRUE(named("声音").has(TB_SEMANTICS_STATE_CHECKED)) << "sound starts on";
  EXPECT_FALSE(named("自动Tokbell").has(TB_SEMANTICS_STATE_CHECKED));
}

TEST_F(HomeSemantics, TappingTheWoodblockCountsBouncesAndAnnouncesTheNewCount) {
  startWithSemantics();
  // Both records are emptied here, so the later takes hold only what the taps cause.
  host_->takeAnnouncements();
  audio_.take();
  EXPECT_FALSE(perform("木鱼", TB_SEMANTICS_ACTION_ACTIVATE)) << "the woodblock is tapped, not pressed";
  ASSERT_TRUE(perform("木鱼", TB_SEMANTICS_ACTION_TAP));
  host_->pump(kFrameInterval);
  EXPECT_EQ(meritText(), "当前功德: 1");
  EXPECT_EQ(home().control(), BounceControl::playFromStart);
  EXPECT_EQ(audio_.take(), (std::vector<std::string>{"tap:resume", "mantra:resume"})) << "a full tap sounds";
  host_->pump(tk::kAnnouncementSettle);
  EXPECT_EQ(host_->takeAnnouncements(), std::vector<std::string>{"当前功德: 1"});

  // Taps quicker than the count settles: only the last count is said.
  for (int tap = 0; tap < 3; ++tap) {
    // The gap between taps is about a quarter of the settling time, so the counts 2 and 3 are
    // replaced before they are due and only 4 is spoken.
    ASSERT_TRUE(perform("木鱼", TB_SEMANTICS_ACTION_TAP));
    host_->pump(tk::kAnnouncementSettle / 4);
  }
  host_->pump(tk::kAnnouncementSettle * 2);
  EXPECT_EQ(meritText(), "当前功德: 4");
  EXPECT_EQ(host_->takeAnnouncements(), std::vector<std::string>{"当前功德: 4"});
}

// Checks that the loop toggle's state and both messages reach a reader, and that auto-tap's ticks are not
// spoken, also after a tap of the user's own was.
TEST_F(HomeSemantics, TheLoopToggleIsCheckedWhileAutoTapRunsAndBothMessagesAreAnnounced) {
  startWithSemantics();
  ASSERT_TRUE(perform("木鱼", TB_SEMANTICS_ACTION_TAP));
  host_->pump(tk::kAnnouncementSettle);
  EXPECT_EQ(host_->takeAnnouncements(), std::vector<std::string>{"当前功德: 1"});
  ASSERT_TRUE(perform("自动Tokbell"));
  EXPECT_TRUE(named("自动Tokbell").has(TB_SEMANTICS_STATE_CHECKED));
  EXPECT_EQ(host_->takeAnnouncements(), std::vector<std::string>{"已开启自动Tokbell"});
  // Two periods bring two ticks, 1 + 2 = 3. The extra time would let the last tick's count be
  // spoken if it were going to be; it has to stay shorter than a period, or a third tick would
  // change the count.
  host_->pump(kAutoTapPeriod * 2 + tk::kAnnouncementSettle);
  EXPECT_EQ(meritText(), "当前功德: 3");
  EXPECT_TRUE(host_->takeAnnouncements().empty()) << "an auto-tap's count is not spoken";

  ASSERT_TRUE(perform("自动Tokbell"));
  EXPECT_FALSE(named("自动Tokbell").has(TB_SEMANTICS_STATE_CHECKED));
  host_->pump(std::chrono::seconds(10));  // the first message makes way for the second
  EXPECT_EQ(host_->takeAnnouncements(), std::vector<std::string>{"已关闭自动Tokbell"});

  ASSERT_TRUE(perform("声音"));
  EXPECT_FALSE(named("声音").has(TB_SEMANTICS_STATE_CHECKED));
}

TEST_F(HomeSemantics, ResetOpensAModalDialogOverTheScreenAndCancelKeepsTheCount) {
  writePreferences(R"({"tokbell.credit":9})");
  startWithSemantics();
  // The id is copied, not the node reference, because it is compared after the dialog has opened
  // and closed.
  const std::uint64_t reset_id = named("重置功德").id;
  std::set<std::uint64_t> home_ids;
  for (const auto& [id, node] : host_->semanticsNodes()) home_ids.insert(id);
  // Drops the updates from start-up, so the loop at the end sees only those from opening and
  // closing the dialog.
  host_->takeSemanticsUpdates();
  ASSERT_TRUE(perform("重置功德"));
  host_->settle();
  // As a modal window leaves its parent window in view, the screen stays listed beneath the dialog, which
  // is read last; only the dialog takes input.
  EXPECT_EQ(readingOrder(),
            (std::vector<std::string>{"Tokbell", "当前功德: 9", "木鱼", "重置功德", "自动Tokbell", "声音",
                                      "关于", "重置", "取消", "确定"}));
  EXPECT_FALSE(perform("关于")) << "the screen beneath takes no input";
  const SemanticsNode& dialog = named("重置");
  EXPECT_EQ(dialog.role, SemanticsRole::dialog);
  EXPECT_EQ(dialog.description, "您确定要重置功德吗?");
  EXPECT_TRUE(dialog.has(TB_SEMANTICS_STATE_MODAL));
  // As when Enter opens it: the focus lands on the dialog's first button, not on the dialog as a whole.
  EXPECT_FALSE(dialog.has(TB_SEMANTICS_STATE_FOCUSED));
  EXPECT_TRUE(named("取消").has(TB_SEMANTICS_STATE_FOCUSED)) << "focus moves onto the safe choice";
  for (const char* button : {"取消", "确定"}) EXPECT_EQ(named(button).role, SemanticsRole::button) << button;

  ASSERT_TRUE(perform("取消"));
  host_->settle();
  EXPECT_TRUE(host_->semanticsNamed("重置").empty());
  EXPECT_EQ(named("当前功德: 9").role, SemanticsRole::label) << "the count is kept";
  EXPECT_EQ(named("重置功德").id, reset_id) << "the home screen's nodes come back as they were";
  EXPECT_TRUE(named("重置功德").has(TB_SEMANTICS_STATE_FOCUSED)) << "the focus returns to the button";
  // The final ids alone would not show a node that was removed and then added again under the same
  // id, so each update in between is checked as well.
  for (const auto& update : host_->takeSemanticsUpdates())
    for (std::uint64_t removed : update.removed)
      EXPECT_EQ(home_ids.count(removed), 0u) << "a node of the screen beneath left and came back as another";
  EXPECT_TRUE(host_->takeAnnouncements().empty()) << "a cancelled reset is no news";
}

// Checks that a confirmed reset speaks its result, the count it leaves.
TEST_F(HomeSemantics, AConfirmedResetSpeaksTheCountItLeaves) {
  writePreferences(R"({"tokbell.credit":9})");
  startWithSemantics();
  ASSERT_TRUE(perform("重置功德"));
  host_->settle();
  ASSERT_TRUE(perform("确定"));
  // The announcements were not emptied earlier in this test, so the single entry also shows that
  // neither the loaded 9 nor the opening of the dialog was spoken as a count.
  host_->pump(tk::kAnnouncementSettle);
  host_->settle();
  EXPECT_EQ(meritText(), "当前功德: 0");
  EXPECT_EQ(host_->takeAnnouncements(), std::vector<std::string>{"当前功德: 0"});
}

}  // namespace
}  // namespace tokbell::testing
