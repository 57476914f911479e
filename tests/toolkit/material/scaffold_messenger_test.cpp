// Transient messages: a new one takes the place of the one on screen within one exit, whatever the first
// was doing, and a screen reader hears each message that comes on screen once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "toolkit/binding/widgets_binding.h"
#include "toolkit/material/material_app.h"
#include "toolkit/material/scaffold.h"
#include "toolkit/material/scaffold_messenger.h"
#include "toolkit/testing/headless_host.h"

namespace tk {
namespace {

using std::chrono::milliseconds;
using testing::kFrameInterval;

// A screen that hands out the messenger above it.
class Screen : public StatefulWidget {
 public:
  std::unique_ptr<State> createState() const override;
};

class ScreenState : public StateOf<Screen> {
 public:
  WidgetPtr build(BuildContext&) override { return make<Scaffold>(Scaffold::Slots{}); }
  ScaffoldMessenger::Controller& messenger() { return ScaffoldMessenger::of(context()); }
};

std::unique_ptr<State> Screen::createState() const {
  return std::make_unique<ScreenState>();
}

class TransientMessages : public ::testing::Test {
 protected:
  TransientMessages() {
    host_.runApp(make<MaterialApp>(
        AppConfig{.theme = ThemeData::light(Color{0xFF842029}),
                  .routes = {{"/", [](BuildContext&) -> WidgetPtr { return make<Screen>(); }}}}));
    host_.pump(kFrameInterval);
    WidgetsBinding::instance().setSemanticsEnabled(true);
    host_.pump(kFrameInterval);
    host_.takeAnnouncements();
  }

  ScaffoldMessenger::Controller& messenger() {
    auto* screen = static_cast<StatefulElement*>(host_.findType<Screen>().at(0));
    return static_cast<ScreenState&>(screen->state()).messenger();
  }

  // The text the last frame built into the message, if any; more than one would be a fault.
  std::optional<std::string> builtText(const std::vector<std::string>& candidates) {
    std::optional<std::string> found;
    for (const std::string& text : candidates) {
      if (host_.findText(text).empty()) continue;
      EXPECT_FALSE(found) << "both " << *found << " and " << text << " on screen";
      found = text;
    }
    return found;
  }

  testing::HeadlessHost host_;
};

// Checks, for a second message asked for at each moment of the first one's life, that the second is on
// screen (and the first gone) within one exit animation and a few frames, that it then comes fully in and
// holds without frames, and what a screen reader heard.
TEST_F(TransientMessages, ANewMessageReplacesTheOneOnScreenWithinOneExit) {
  struct Case {
    const char* name;
    Duration first_for;  // how long the first has been up when the second is asked for
    std::string second;
    std::vector<std::string> heard;
  };
  const Duration exit = kSnackBarTransition;
  const Duration hold_ends = kSnackBarTransition + kSnackBarShow;
  const std::vector<Case> cases{
      {"in the same event", Duration{0}, "Off", {"Off"}},
      {"while the first comes in", milliseconds(100), "Off", {"On", "Off"}},
      {"while the first holds", milliseconds(500), "Off", {"On", "Off"}},
      {"while the first leaves", hold_ends + milliseconds(100), "Off", {"On", "Off"}},
      {"the same text again", milliseconds(500), "On", {"On", "On"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messenger().showSnackBar("On");
    host_.pump(c.first_for);
    messenger().showSnackBar(c.second);
    host_.pump(exit + 3 * kFrameInterval);
    ASSERT_TRUE(messenger().showing());
    EXPECT_EQ(messenger().showing()->text, c.second);
    EXPECT_GT(messenger().showing()->presence, 0) << "coming in";
    EXPECT_EQ(builtText({"On", "Off"}), c.second);
    if (c.second != "On") {
      EXPECT_TRUE(host_.findText("On").empty()) << "the first is gone";
    }

    host_.pump(exit);
    EXPECT_EQ(messenger().showing()->presence, 1);
    host_.pump(kFrameInterval);
    EXPECT_FALSE(host_.frameRequested()) << "a message holds without frames";
    EXPECT_EQ(host_.takeAnnouncements(), c.heard);

    host_.pump(hold_ends + exit);
    EXPECT_FALSE(messenger().showing()) << "the second leaves after its own time";
    EXPECT_EQ(builtText({"On", "Off"}), std::nullopt);
  }
}

// Checks that of messages asked for while one leaves, only the last is shown: those between are outdated
// before they could come on screen.
TEST_F(TransientMessages, OnlyTheLastOfMessagesAskedForDuringAnExitIsShown) {
  messenger().showSnackBar("On");
  host_.pump(milliseconds(500));
  messenger().showSnackBar("Off");
  host_.pump(milliseconds(50));
  messenger().showSnackBar("On again");
  host_.pump(kSnackBarTransition + 3 * kFrameInterval);
  EXPECT_EQ(builtText({"On", "Off", "On again"}), "On again");
  host_.pump(kSnackBarTransition + kSnackBarShow + kSnackBarTransition);
  EXPECT_FALSE(messenger().showing());
  EXPECT_EQ(host_.takeAnnouncements(), (std::vector<std::string>{"On", "On again"}));
}

}  // namespace
}  // namespace tk
