// What the home screen shows and how its controls, dialog and messages behave.
#include <glib.h>
#include <gtest/gtest.h>

#include "app/about.h"
#include "app/brand.h"
#include "app/util/upgrade_util.h"
#include "plugins/version_source/library/version_source.h"
#include "tests/app/app_fixture.h"
#include "toolkit/material/navigator.h"
#include "toolkit/painting/svg_picture.h"
#include "toolkit/theme/color/color_utils.h"

namespace tokbell::testing {
namespace {

using std::chrono::milliseconds;

class HomeScreen : public AppTest {
 protected:
  // Walks the whole subtree under the sound button and returns the asset path of the last
  // SvgPicture it meets, or an empty string when there is none. Reading the element tree checks
  // the picture as built, not the state behind it.
  std::string soundPicture() {
    auto button = host_->findKey("sound-button").at(0);
    std::string asset;
    // Held in a std::function and captured by reference so that the lambda can call itself for the
    // children.
    std::function<void(tk::Element&)> visit = [&](tk::Element& e) {
      if (auto* svg = dynamic_cast<const tk::SvgPicture*>(&e.widget())) asset = svg->asset();
      e.visitChildren(visit);
    };
    visit(*button);
    return asset;
  }
};

// No preferences are written here, so this pins the defaults of a fresh data home: a count of 0
// and sound on.
TEST_F(HomeScreen, FirstScreenShowsTitleCountAndSoundPicture) {
  start();
  EXPECT_EQ(host_->findText("Tokbell").size(), 1u);
  EXPECT_EQ(meritText(), "当前功德: 0");
  EXPECT_EQ(soundPicture(), "assets/svg/sound.svg");
}

TEST_F(HomeScreen, LargeCountsAreShownWithoutSeparators) {
  writePreferences(R"({"tokbell.credit":1234567})");
  start();
  EXPECT_EQ(meritText(), "当前功德: 1234567");
}

// Preferences are written before start() so that the app finds them as it comes up. The tap then
// flips the stored false to true, and one frame rebuilds the button before its picture is read.
TEST_F(HomeScreen, StoredSoundOffSwapsThePictureOnceItArrives) {
  writePreferences(R"({"tokbell.sound":false})");
  start();
  EXPECT_EQ(soundPicture(), "assets/svg/mute.svg");
  tapKey("sound-button");
  host_->pump(kFrameInterval);
  EXPECT_EQ(soundPicture(), "assets/svg/sound.svg");
}

TEST_F(HomeScreen, LoopButtonShowsAMessageAndChangesNoPicture) {
  start();
  host_->settle();
  // Drops the lines printed during start-up, so that the check below sees only what the loop
  // button causes.
  host_->takeOutput();
  tapKey("loop-button");
  host_->pump(kFrameInterval);
  EXPECT_FALSE(host_->findText("已开启自动Tokbell").empty());
  EXPECT_EQ(host_->takeOutputLines(), std::vector<std::string>{}) << "no rebuild of the home screen";
  // Five seconds of the host's clock cover both the message's stay and its way out.
  host_->pump(std::chrono::seconds(5));
  EXPECT_TRUE(host_->findText("已开启自动Tokbell").empty()) << "the message leaves after a few seconds";
}

TEST_F(HomeScreen, ResetDialogCancelConfirmAndOutside) {
  writePreferences(R"({"tokbell.credit":5})");
  start();
  struct Way {
    const char* name;
    std::function<void()> close;
    const char* count_after;
  };
  // All three ways run in one app and share its count, so the order matters: the two that must
  // keep 5 come first, and the confirmation that brings it to 0 comes last.
  const std::vector<Way> ways{
      {"cancel", [&] { tapKey("reset-cancel"); }, "当前功德: 5"},
      {"outside", [&] { host_->tapAt(20, 700); }, "当前功德: 5"},
      {"confirm", [&] { tapKey("reset-confirm"); }, "当前功德: 0"},
  };
  for (const Way& way : ways) {
    tapKey("reset-button");
    host_->pump(kFrameInterval);
    ASSERT_EQ(host_->findText("重置").size(), 1u) << way.name;
    EXPECT_EQ(host_->findText("您确定要重置功德吗?").size(), 1u);
    auto cancel = HeadlessHost::rectOf(*host_->findText("取消").at(0));
    auto confirm = HeadlessHost::rectOf(*host_->findText("确定").at(0));
    EXPECT_LT(cancel.left, confirm.left) << "取消 comes before 确定";
    way.close();
    host_->pump(kFrameInterval);
    EXPECT_TRUE(host_->findText("重置").empty()) << way.name;
    EXPECT_EQ(meritText(), way.count_after) << way.name;
  }
  // After a confirmed reset the key is gone from the file, rather than stored as 0.
  EXPECT_FALSE(storedPreferences().contains("tokbell.credit"));
}

TEST_F(HomeScreen, ATapBesideTheWoodblockDoesNothing) {
  start();
  host_->settle();
  // Empties the recorder of the calls made while starting, so that any call found later comes from
  // the tap.
  audio_.take();
  // The picture is 100 wide and centred at x = 640, so it spans 590 to 690; x = 300 lies well to
  // its left.
  host_->tapAt(300, 400);
  host_->pump(milliseconds(200));
  EXPECT_EQ(meritText(), "当前功德: 0");
  EXPECT_TRUE(audio_.take().empty());
  EXPECT_EQ(home().control(), BounceControl::stop);
}

// Presses the same spot three times and varies only where the pointer comes up. A strike belongs
// to the press, so the three releases must give the same result.
TEST_F(HomeScreen, TheWoodblockIsStruckOnPressWhateverTheReleaseDoes) {
  start();
  host_->settle();
  audio_.take();
  const tk::Offset centre = HeadlessHost::rectOf(*host_->findKey("woodblock-tap").at(0)).center();
  const tk::Offset button = HeadlessHost::rectOf(*host_->findKey("sound-button").at(0)).center();
  struct Case {
    const char* name = nullptr;
    tk::Offset release;  // where the pointer comes up after pressing the woodblock's centre
  };
  // Carries over from case to case, as the app is not restarted: the expected counts are 1, 2 and
  // 3.
  int strikes = 0;
  for (const Case& c : {Case{"on the woodblock", centre}, Case{"on the red field", {300, 400}},
                        Case{"on a button", button}}) {
    SCOPED_TRACE(c.name);
    host_->pointer(TB_POINTER_DOWN, centre.x, centre.y);
    ++strikes;
    // Read with no frame pumped since the press, so the press handler itself must have started the
    // bounce. The count's text needs the frame pumped further down.
    EXPECT_EQ(home().control(), BounceControl::playFromStart) << "bounces on the press";
    const auto calls = audio_.take();
    // Only the first call is compared, and an empty list becomes "" so that a silent press fails
    // the check instead of reading front() of nothing.
    EXPECT_EQ(calls.empty() ? "" : calls.front(), "tap:resume") << "knocks on the press";
    host_->pump(kFrameInterval);
    EXPECT_EQ(meritText(), "当前功德: " + std::to_string(strikes)) << "counted before the release";

    host_->pointer(TB_POINTER_UP, c.release.x, c.release.y);
    host_->pump(kFrameInterval);
    EXPECT_EQ(meritText(), "当前功德: " + std::to_string(strikes)) << "the release adds nothing";
    EXPECT_TRUE(audio_.take().empty());
    EXPECT_TRUE(home().soundOn()) << "a button under the release is not clicked";
  }
}

// The opposite rule to the woodblock's: a button acts when the pointer comes up inside it. Sound
// starts on, goes off with the first full click, and must stay off after the second press.
TEST_F(HomeScreen, ButtonsStillActOnRelease) {
  start();
  host_->settle();
  const tk::Offset sound = HeadlessHost::rectOf(*host_->findKey("sound-button").at(0)).center();
  host_->pointer(TB_POINTER_DOWN, sound.x, sound.y);
  EXPECT_TRUE(home().soundOn()) << "a press alone does not click";
  host_->pointer(TB_POINTER_UP, sound.x, sound.y);
  EXPECT_FALSE(home().soundOn()) << "the release inside clicks";

  host_->pointer(TB_POINTER_DOWN, sound.x, sound.y);
  host_->pointer(TB_POINTER_UP, 300, 400);
  // Had the release outside counted as a click, the sound would be back on here.
  EXPECT_FALSE(home().soundOn()) << "a release outside cancels";
}

// Checks that each visit to the about screen makes a new screen that runs its own update check (here
// refused at once: the check is kept offline), and that going back removes it.
TEST_F(HomeScreen, EachAboutVisitIsANewScreenWithItsOwnCheck) {
  start();
  // The check follows the read of the installed version; no record is there, so it reads none.
  VersionSource::registerForTesting(data_home_ / "no-version-record.json");
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    // Taken before the screen opens, so that the wait below ends with this visit's answer and not
    // with an earlier one.
    const std::size_t answered = UpgradeUtil::answeredChecksForTesting();
    tapKey("about-button");
    host_->pump(kFrameInterval);
    auto pages = host_->findType<AboutPage>();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(tk::Navigator::of(*pages[0]).routeNames(), (std::vector<std::string>{"/", "/about_page"}));
    // Pumping frames alone would not finish the check, as its transfer lives on the GLib context;
    // runUntil turns that context and the fake clock together. Waiting also keeps a late answer
    // from being counted in the next visit.
    runUntil([&] { return UpgradeUtil::answeredChecksForTesting() > answered; });
    EXPECT_EQ(UpgradeUtil::answeredChecksForTesting(), answered + 1) << "one check per visit";
    host_->tap(*host_->findKey("back").at(0));
    host_->pump(kFrameInterval);
    EXPECT_TRUE(host_->findType<AboutPage>().empty());
  }
}

// Closing a screen or a dialog removes parts of the tree that are waiting for a rebuild in the same frame.
TEST_F(HomeScreen, ClosingScreensAndDialogsLeavesAWorkingHomeScreen) {
  writePreferences(R"({"tokbell.credit":5})");
  start();
  struct Way {
    const char* name;
    const char* open;
    std::function<void()> close;
    const char* count_after;
  };
  // The confirmed reset stands last because the other three rows expect the stored 5 to be still
  // there.
  const std::vector<Way> ways{
      {"about, then back", "about-button", [&] { host_->tap(*host_->findKey("back").at(0)); }, "当前功德: 5"},
      {"dialog cancelled", "reset-button", [&] { tapKey("reset-cancel"); }, "当前功德: 5"},
      {"dialog dismissed outside", "reset-button", [&] { host_->tapAt(20, 700); }, "当前功德: 5"},
      {"reset confirmed", "reset-button", [&] { tapKey("reset-confirm"); }, "当前功德: 0"},
  };
  for (const Way& way : ways) {
    tapKey(way.open);
    host_->pump(kFrameInterval);
    way.close();
    host_->pump(kFrameInterval);
    // The route names are the navigator's stack from the bottom up; "/" alone means that no dialog
    // or screen is left above home.
    EXPECT_EQ(tk::Navigator::of(*host_->findType<MyHomePage>().at(0)).routeNames(),
              std::vector<std::string>{"/"})
        << way.name;
    EXPECT_EQ(meritText(), way.count_after) << way.name;
  }
  // The reset above left the count at 0, so a single strike must show 1.
  tapWoodblock();
  host_->settle();
  EXPECT_EQ(meritText(), "当前功德: 1") << "the home screen still takes taps";
}

// The expected positions assume a 1280 by 720 window. The body is 720 - 76 = 644 high, so the
// woodblock's centre lies at y = 76 + 322 = 398, and at x = 640.
TEST_F(HomeScreen, RenderedFrameHasTheBrandBodyCentredWoodblockAndButtonsBottomRight) {
  start();
  host_->settle();
  // Body colour in the corners of the body.
  EXPECT_EQ(host_->pixel(5, 200), brandRed);
  EXPECT_EQ(host_->pixel(640, 700), brandRed);
  // The woodblock is centred in the body (the area below the 76-high bar).
  const tk::Rect wood = HeadlessHost::rectOf(*host_->findKey("woodblock").at(0));
  EXPECT_DOUBLE_EQ(wood.width, 100);
  EXPECT_DOUBLE_EQ(wood.center().x, 640);
  EXPECT_DOUBLE_EQ(wood.center().y, 76 + (720 - 76) / 2.0);
  // Buttons: reset, loop, sound, about, left to right, in the bottom right corner, white squares.
  double previous_right = 0;
  // The order is checked by edges: each button must start at or after the right edge of the one
  // before, which also rules out overlap. After the loop previous_right holds the right edge of
  // the about button, expected at 1280 - 16 = 1264.
  for (const char* key : {"reset-button", "loop-button", "sound-button", "about-button"}) {
    const tk::Rect r = HeadlessHost::rectOf(*host_->findKey(key).at(0));
    EXPECT_GE(r.left, previous_right) << key;
    EXPECT_GT(r.left, 1000) << key;
    EXPECT_GT(r.top, 600) << key;
    // Inside the white square, past the 7-pixel margin that widens the press target.
    EXPECT_EQ(host_->pixel(r.left + 9, r.top + 9), tk::kWhite) << key;
    previous_right = r.left + r.width;
  }
  EXPECT_NEAR(previous_right, 1280 - 16, 0.5);
  // The bar's texts reach 4.5:1 on the bar's colour.
  const tk::Color bar = host_->pixel(600, 10);
  // 4.5:1 is the WCAG AA minimum for text of normal size. The bar's colour is sampled from the
  // rendered frame, so a change of theme is caught here too.
  EXPECT_GE(tk::color::contrastRatio(tk::kWhite.argb, bar.argb), 4.5);
  EXPECT_GE(tk::color::contrastRatio(0xFFFAEBD7, bar.argb), 4.5);
  host_->writePng(::testing::TempDir() + "home.png");

  // Pictures are loaded once per file: a bounce and its frames read none again.
  const int loaded = tk::SvgCache::loadedCount();
  tapWoodblock();
  host_->settle();
  EXPECT_EQ(tk::SvgCache::loadedCount(), loaded);
}

}  // namespace
}  // namespace tokbell::testing
