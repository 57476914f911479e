// The tap controller against real preference files and the real library half of the audio facility.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/data/credit_data.h"
#include "app/data/sound_data.h"
#include "tests/app/app_fixture.h"
#include "toolkit/material/scaffold_messenger.h"

namespace tokbell::testing {
namespace {

using Calls = std::vector<std::string>;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The tests check three sides of an act: the text on screen, the preference file, and the requests
// the players received. audio_.take() returns the requests since the previous take, so a take just
// before an act discards those of set-up.
class TapController : public AppTest {};

TEST_F(TapController, FirstStartCountsFromZeroKnocksAndStartsTheMantraOnce) {
  start();
  EXPECT_EQ(meritText(), "当前功德: 0");
  EXPECT_TRUE(home().soundOn());
  EXPECT_EQ(audio_.take(),
            (Calls{"tap:create low", "mantra:create high", "tap:setSource music/tokbell.mp3",
                   "mantra:setSource music/the_great_compassion_mantra.mp3", "mantra:setReleaseMode loop"}))
      << "players are made with the state, their sounds set at set-up, nothing played";

  tapWoodblock();
  host_->pump(kFrameInterval);
  EXPECT_EQ(meritText(), "当前功德: 1");
  EXPECT_EQ(audio_.take(), (Calls{"tap:resume", "mantra:resume"}));
  EXPECT_TRUE(home().mantraPlaying());
  // Only the count is stored. The sound setting is on by default and does not appear in the file
  // until it is switched.
  EXPECT_EQ(storedPreferences(), nlohmann::json::parse(R"({"tokbell.credit":1})"));

  tapWoodblock();
  host_->pump(kFrameInterval);
  EXPECT_EQ(meritText(), "当前功德: 2");
  EXPECT_EQ(audio_.take(), (Calls{"tap:resume"})) << "the mantra is requested once";
}

// The lines on standard error while `step` runs.
template <class Step>
std::vector<std::string> standardErrorLines(Step step) {
  ::testing::internal::CaptureStderr();
  // Only what is printed before step returns is caught, so a caller whose failure arrives through
  // the loop has to pump inside step.
  step();
  // Ends the capture and returns its text. The leading colons are needed, as plain testing would
  // mean tokbell::testing here.
  std::stringstream text(::testing::internal::GetCapturedStderr());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// Checks that failures nobody answers still leave a trace: with a count that is not an integer, the load
// at start and the add and load of a tap each cost one line on standard error, naming what failed and why,
// and the count on screen and in the file stay as they were.
TEST_F(TapController, FailedLoadsAndAddsLeaveOneLineEachOnStandardError) {
  writePreferences(R"({"tokbell.credit":"many"})");
  const auto at_start = standardErrorLines([&] { start(); });
  ASSERT_EQ(at_start.size(), 1u) << ::testing::PrintToString(at_start);
  // rfind with position 0 can match only at the start, so this tests for a prefix; the reason
  // after it is left free.
  EXPECT_EQ(at_start[0].rfind("tokbell: cannot load the merit count: ", 0), 0u) << at_start[0];
  EXPECT_NE(at_start[0].find("credit"), std::string::npos) << "the store's reason follows: " << at_start[0];

  const auto after_tap = standardErrorLines([&] {
    tapWoodblock();
    host_->pump(kFrameInterval);
  });
  // The order is fixed too: the failed add is reported first, and the count is still loaded after
  // it, which gives the second line.
  ASSERT_EQ(after_tap.size(), 2u) << ::testing::PrintToString(after_tap);
  EXPECT_EQ(after_tap[0].rfind("tokbell: cannot add a merit: ", 0), 0u) << after_tap[0];
  EXPECT_EQ(after_tap[1].rfind("tokbell: cannot load the merit count: ", 0), 0u) << after_tap[1];
  EXPECT_EQ(meritText(), "当前功德: 0");
  EXPECT_EQ(storedPreferences(), nlohmann::json::parse(R"({"tokbell.credit":"many"})"));
}

TEST_F(TapController, StoredCountIsShownAndSurvivesARestart) {
  writePreferences(R"({"tokbell.credit":41})");
  start();
  EXPECT_EQ(meritText(), "当前功德: 41");
  tapWoodblock();
  host_->pump(kFrameInterval);
  EXPECT_EQ(meritText(), "当前功德: 42");

  // The file was given 41, so a 42 after the restart shows that the tap's count had been stored.
  restart();
  EXPECT_EQ(meritText(), "当前功德: 42");
}

TEST_F(TapController, StoredSoundOffSilencesTapsOnceItHasArrived) {
  writePreferences(R"({"tokbell.sound":false})");
  start();
  EXPECT_FALSE(home().soundOn());
  audio_.take();
  // Two taps with no pump between them must both count, so the second add may not start from a
  // count read before the first was stored.
  tapWoodblock();
  tapWoodblock();
  host_->pump(kFrameInterval);
  EXPECT_EQ(meritText(), "当前功德: 2") << "silent taps still count";
  EXPECT_EQ(home().control(), BounceControl::playFromStart) << "and bounce";
  EXPECT_TRUE(audio_.take().empty()) << "no request reaches either player";
}

TEST_F(TapController, RapidTapsRequestOneResumeEachAndNothingElse) {
  start();
  audio_.take();
  for (int i = 0; i < 4; ++i) {
    tapWoodblock();
    host_->pump(milliseconds(30));
  }
  // Four taps make five requests: one resume of the tap sound each, and one of the mantra at the
  // first tap only. No stop comes between them.
  EXPECT_EQ(audio_.take(), (Calls{"tap:resume", "mantra:resume", "tap:resume", "tap:resume", "tap:resume"}));
}

TEST_F(TapController, SoundOffStopsBothAndSoundOnWaitsForTheNextTap) {
  start();
  tapWoodblock();
  host_->pump(kFrameInterval);
  audio_.take();

  home().toggleSound();
  host_->pump(kFrameInterval);
  EXPECT_EQ(audio_.take(), (Calls{"tap:stop", "mantra:stop"}));
  // Clearing this flag is what lets the next tap with sound on request the mantra again, as the
  // end of the test shows.
  EXPECT_FALSE(home().mantraPlaying());
  EXPECT_EQ(storedPreferences()["tokbell.sound"], false);

  home().toggleSound();
  host_->pump(kFrameInterval);
  EXPECT_TRUE(audio_.take().empty()) << "switching sound on starts nothing";
  EXPECT_EQ(storedPreferences()["tokbell.sound"], true);
  tapWoodblock();
  EXPECT_EQ(audio_.take(), (Calls{"tap:resume", "mantra:resume"}));
}

TEST_F(TapController, AutoTapTicksEveryTwoSecondsUntilSwitchedOff) {
  start();
  audio_.take();
  home().toggleAutoTap();
  host_->pump(kFrameInterval);
  EXPECT_FALSE(host_->findText("已开启自动Tokbell").empty());
  // With the frame before it this ends shortly before the first tick at 2 s, and the 150 ms that
  // follow carry the clock past it.
  host_->pump(milliseconds(1900));
  EXPECT_EQ(meritText(), "当前功德: 0") << "no tap at once";
  host_->pump(milliseconds(150));
  EXPECT_EQ(meritText(), "当前功德: 1");
  EXPECT_EQ(audio_.take(), (Calls{"tap:resume", "mantra:resume"}));
  // The clock stands a little past 2050 ms, so four more seconds take in the ticks at 4 s and 6 s:
  // 1 + 2 = 3. The mantra already plays, so each adds only a tap sound.
  host_->pump(seconds(4));
  EXPECT_EQ(meritText(), "当前功德: 3");
  EXPECT_EQ(audio_.take(), (Calls{"tap:resume", "tap:resume"}));

  home().toggleAutoTap();
  host_->pump(kFrameInterval);
  EXPECT_EQ(audio_.take(), (Calls{"tap:stop", "mantra:stop"}));
  EXPECT_TRUE(home().soundOn()) << "sound stays on";
  host_->pump(seconds(10));
  EXPECT_EQ(meritText(), "当前功德: 3") << "ticks end";
  tapWoodblock();
  EXPECT_EQ(audio_.take(), (Calls{"tap:resume", "mantra:resume"}))
      << "the next manual tap starts the mantra again";
}

TEST_F(TapController, AutoTapOffWithSoundOffStillStopsBothPlayers) {
  start();
  home().toggleSound();
  home().toggleAutoTap();
  host_->pump(seconds(3));
  // Drops the two stops caused by switching sound off, so the stops checked next can come only
  // from switching auto-tap off.
  audio_.take();
  home().toggleAutoTap();
  host_->loop().runPending();
  EXPECT_EQ(audio_.take(), (Calls{"tap:stop", "mantra:stop"}));
  // The wait is one snack bar transition and three frames, so the first message has to be gone and
  // the second up within that time.
  host_->pump(tk::kSnackBarTransition + 3 * kFrameInterval);
  EXPECT_FALSE(host_->findText("已关闭自动Tokbell").empty());
  EXPECT_TRUE(host_->findText("已开启自动Tokbell").empty()) << "the first message made way at once";
}

TEST_F(TapController, ResetDuringAutoTapClearsTheCountButNothingElse) {
  writePreferences(R"({"tokbell.credit":7,"other":"kept"})");
  start();
  home().toggleAutoTap();
  // One tick falls in these 2.1 s, taking the count from 7 to 8.
  host_->pump(milliseconds(2100));
  EXPECT_EQ(meritText(), "当前功德: 8");
  audio_.take();

  home().showResetDialog();
  host_->pump(kFrameInterval);
  tapKey("reset-confirm");
  host_->pump(kFrameInterval);
  EXPECT_EQ(meritText(), "当前功德: 0");
  EXPECT_TRUE(host_->findText("重置").empty()) << "the dialog closed";
  // A reset removes the count's key instead of storing 0, and leaves keys it does not own as they
  // were.
  EXPECT_EQ(storedPreferences(), nlohmann::json::parse(R"({"other":"kept"})"));
  EXPECT_TRUE(audio_.take().empty()) << "the mantra goes on";
  EXPECT_TRUE(home().mantraPlaying());
  // The clock ends a little past 4.1 s after auto-tap was switched on, so the tick due at 4 s
  // falls in this pump: the reset did not stop the timer.
  host_->pump(seconds(2));
  EXPECT_EQ(meritText(), "当前功德: 1") << "the next tick counts from zero";
}

// Checks that a confirmed reset still shows 0 when a tick's load of the count, started just before it,
// ends after it, and that the next tick counts from zero.
TEST_F(TapController, ATickJustBeforeAConfirmedResetDoesNotBringTheOldCountBack) {
  writePreferences(R"({"tokbell.credit":7})");
  start();
  home().showResetDialog();
  host_->pump(kFrameInterval);
  // In one turn of the loop, as a tick and the click on "确定" after it can be.
  home().autoTapTick();
  home().resetCredit();
  host_->pump(kFrameInterval);
  host_->settle();
  EXPECT_EQ(meritText(), "当前功德: 0");
  // An empty file also shows the order in the store: had the tick's add run after the removal, the
  // key would be back.
  EXPECT_EQ(storedPreferences(), nlohmann::json::object());
  home().autoTapTick();
  host_->pump(kFrameInterval);
  EXPECT_EQ(meritText(), "当前功德: 1");
}

// Checks, for what the screen sets itself ahead of the store, that a load of another window's change that
// is under way then does not undo it when it ends: the screen and the file agree. The test's own watch,
// told after the screen's, acts while the screen's load is under way.
TEST_F(TapController, AnotherWindowsChangeReadAsTheUserActsDoesNotUndoTheAct) {
  struct Case {
    const char* name;
    // Set for the case whose act confirms a reset, so that the dialog it closes is open at that
    // moment.
    bool in_the_reset_dialog;
    const char* other_window_stores;
    // Has to watch the same data as the act changes, so that the callback comes while the screen
    // is loading that very value.
    std::function<PreferenceWatch(std::function<void()>)> watch;
    std::function<void()> act;
    const char* merit;
    bool sound_on;
    nlohmann::json stored;
  };
  const Case cases[] = {
      {"a reset confirmed as another window's tap is read", true, R"({"tokbell.credit":8})",
       CreditData::watch, [this] { home().resetCredit(); }, "当前功德: 0", true, nlohmann::json::object()},
      {"sound switched off and on again as another window's switch is read", false,
       R"({"tokbell.credit":7,"tokbell.sound":false})", SoundData::watch,
       [this] {
         // Two switches end where they began, with sound on, while the other window stored it off.
         // A late load that won would leave it off on screen, so on in both places shows that the
         // user's act held.
         home().toggleSound();
         home().toggleSound();
       },
       "当前功德: 7", true, nlohmann::json{{"tokbell.credit", 7}, {"tokbell.sound", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writePreferences(R"({"tokbell.credit":7})");
    // Starts the screen afresh for each case, so that nothing from the case before is carried
    // over, and before the test's watch is made, so that the screen's own watch is the earlier
    // one.
    restart();
    if (c.in_the_reset_dialog) {
      home().showResetDialog();
      host_->pump(kFrameInterval);
    }
    // Declared before the watch, so it is destroyed after it and the callback's reference to it
    // stays valid.
    bool acted = false;
    const PreferenceWatch hook = c.watch([&] {
      c.act();
      acted = true;
    });
    // Written beside the real file and then renamed over it, so a reader finds either the old
    // content or the whole new one. The same directory keeps the rename within one file system,
    // and the temporary stream is flushed and closed at the end of its statement, before the
    // rename.
    const std::filesystem::path partial = preferencesFile().parent_path() / "other-window.partial";
    std::ofstream(partial) << c.other_window_stores;
    std::filesystem::rename(partial, preferencesFile());
    // Waits for the callback instead of a fixed time, as the notice of a file change comes from
    // outside the test's clock. Settling then lets the loads and stores under way finish.
    runUntil([&] { return acted; });
    host_->settle();
    EXPECT_EQ(meritText(), c.merit);
    EXPECT_EQ(home().soundOn(), c.sound_on);
    EXPECT_EQ(storedPreferences(), c.stored);
  }
}

TEST_F(TapController, TicksGoOnWhileTheAboutScreenIsOpen) {
  start();
  home().toggleAutoTap();
  home().openAboutPage();
  host_->pump(kFrameInterval);
  EXPECT_TRUE(host_->findType<MyHomePage>().size() == 1) << "the home screen lives on beneath";
  // Ticks at 2, 4 and 6 s fall in this time, which gives 3.
  host_->pump(milliseconds(6100));
  // Read from the state while the about screen covers the text; the text itself is checked after
  // going back, well before the tick at 8 s.
  EXPECT_EQ(home().credit(), 3);
  host_->tap(*host_->findKey("back").at(0));
  host_->pump(kFrameInterval);
  EXPECT_EQ(meritText(), "当前功德: 3");
}

}  // namespace
}  // namespace tokbell::testing
