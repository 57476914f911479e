// Another window's rewrite reaches this window's memory as soon as its re-read is back, and whoever watches
// a key hears of each change of it that came so, never of this window's own changes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/data/credit_data.h"
#include "app/data/sound_data.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;
using testing::describe;
using testing::OtherInstancesLock;

class ForeignChange : public testing::DataHomeFixture {
 protected:
  void watchBoth() {
    credit_watch_ = CreditData::watch([this] { heard_.push_back("credit"); });
    sound_watch_ = SoundData::watch([this] { heard_.push_back("sound"); });
  }

  // A rewrite as another window makes it: under the lock, a new file beside `file` renamed over it.
  void storeAsAnotherWindow(const std::string& bytes, const fs::path& file) {
    const OtherInstancesLock lock(appDir());
    const fs::path temporary = file.parent_path() / "other-window.partial";
    std::ofstream(temporary, std::ios::binary) << bytes;
    fs::rename(temporary, file);
  }
  void storeAsAnotherWindow(const std::string& bytes) { storeAsAnotherWindow(bytes, preferencesFile()); }

  // Runs what reaches the loop, as the UI thread would, until `condition` holds.
  template <class Condition>
  bool runUntil(Condition condition) {
    return tbtest::waitUntil([&] {
      loop_.runReady();
      return condition();
    });
  }

  std::string shown() {
    return describe(await(CreditData::load())) + " " + describe(await(SoundData::load()));
  }

  std::vector<std::string> heard_;
  PreferenceWatch credit_watch_;
  PreferenceWatch sound_watch_;
};

// Checks, for each kind of change another window makes, that the watchers of the keys it changed are told
// once, those of the others not, and that memory then holds it without a change of this window's own.
TEST_F(ForeignChange, EachKeyAnotherWindowChangesIsToldToItsWatchers) {
  writePreferences(R"({"tokbell.credit":5})");
  ASSERT_EQ(shown(), "5 true");
  watchBoth();
  struct Case {
    const char* name;
    std::string stored;
    std::vector<std::string> heard;
    std::string shown;
  };
  const std::vector<Case> cases{
      {"a tap", R"({"tokbell.credit":6})", {"credit"}, "6 true"},
      {"the sound switch, with a foreign member",
       R"({"tokbell.credit":6,"tokbell.sound":false,"x":1})",
       {"sound"},
       "6 false"},
      {"a reset", R"({"tokbell.sound":false,"x":1})", {"credit"}, "0 false"},
      {"both at once", R"({"tokbell.sound":true,"tokbell.credit":41,"x":1})", {"credit", "sound"}, "41 true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard_.clear();
    storeAsAnotherWindow(c.stored);
    ASSERT_TRUE(runUntil([&] { return heard_.size() >= c.heard.size(); }));
    loop_.runPending();
    EXPECT_EQ(heard_, c.heard);
    EXPECT_EQ(shown(), c.shown);
  }
}

// Checks that this window's own changes, and the rewrites that store them, tell nobody.
TEST_F(ForeignChange, ThisWindowsOwnChangesAreNoNews) {
  ASSERT_EQ(shown(), "0 true");
  watchBoth();
  CreditData::add();
  SoundData::set(false);
  CreditData::remove();
  CreditData::add();
  loop_.runPending();
  ASSERT_EQ(preferences(), R"({"tokbell.sound":false,"tokbell.credit":1})");
  EXPECT_EQ(shown(), "1 false");
  storeAsAnotherWindow(R"({"tokbell.sound":false,"tokbell.credit":2})");
  ASSERT_TRUE(runUntil([&] { return !heard_.empty(); }));
  loop_.runPending();
  EXPECT_EQ(heard_, std::vector<std::string>{"credit"}) << "only the other window's tap";
}

// Checks that what another window stored while this one waited for its lock is told when this window's
// rewrite finds it, whichever of the rewrite and the re-read takes it in first.
TEST_F(ForeignChange, WhatARewriteFindsStoredIsToldToo) {
  writePreferences(R"({"tokbell.credit":5})");
  ASSERT_EQ(shown(), "5 true");
  watchBoth();
  {
    const OtherInstancesLock other_window(appDir());
    CreditData::add();
    CreditData::add();
    loop_.runReady();
    writePreferences(R"({"tokbell.credit":10,"tokbell.sound":false})");
  }
  ASSERT_TRUE(runUntil([&] { return heard_.size() >= 2; }));
  loop_.runPending();
  EXPECT_EQ(preferences(), R"({"tokbell.credit":12,"tokbell.sound":false})");
  EXPECT_EQ(shown(), "12 false");
  std::sort(heard_.begin(), heard_.end());
  EXPECT_EQ(heard_, (std::vector<std::string>{"credit", "sound"}));
}

// Checks, with the preferences file a relative link into a folder of the user's own, that another window's
// rewrite of the link's target is heard, and that after the link is made to point elsewhere (renamed over,
// or removed and made again) the new target's content is taken in, its rewrites are heard and this window's
// own change lands there, the link kept.
TEST_F(ForeignChange, RewritesWhereALinkPointsAreHeardAlsoAfterItPointsElsewhere) {
  const fs::path dotfiles = root() / "dotfiles";
  fs::create_directories(dotfiles);
  fs::create_directories(appDir());
  std::ofstream(dotfiles / "first.json") << R"({"tokbell.credit":5})";
  fs::create_symlink(fs::path("../..") / "dotfiles" / "first.json", preferencesFile());
  ASSERT_EQ(shown(), "5 true");
  watchBoth();
  const auto hearsCredit = [&](const std::string& expected_shown) {
    ASSERT_TRUE(runUntil([&] { return !heard_.empty(); }));
    loop_.runPending();
    EXPECT_EQ(heard_, std::vector<std::string>{"credit"});
    EXPECT_EQ(shown(), expected_shown);
    heard_.clear();
  };
  storeAsAnotherWindow(R"({"tokbell.credit":6})", dotfiles / "first.json");
  hearsCredit("6 true");

  struct Case {
    const char* name;
    const char* target;
    bool renamed_over;
  };
  const Case cases[] = {{"a new link renamed over it", "second.json", true},
                        {"removed and made again", "third.json", false}};
  std::int64_t credit = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dotfiles / c.target;
    std::ofstream(target) << R"({"tokbell.credit":)" << credit << "}";
    if (c.renamed_over) {
      fs::create_symlink(target, appDir() / "link.partial");
      fs::rename(appDir() / "link.partial", preferencesFile());
    } else {
      fs::remove(preferencesFile());
      fs::create_symlink(target, preferencesFile());
    }
    hearsCredit(std::to_string(credit) + " true");
    storeAsAnotherWindow(R"({"tokbell.credit":)" + std::to_string(credit + 1) + "}", target);
    hearsCredit(std::to_string(credit + 1) + " true");

    CreditData::add();
    loop_.runPending();
    EXPECT_EQ(tbtest::readFile(target), R"({"tokbell.credit":)" + std::to_string(credit + 2) + "}");
    EXPECT_TRUE(fs::is_symlink(preferencesFile()));
    credit += 10;
  }
}

// Checks that a watch that went is never called, also when it goes between the change and its call, and
// that a watch may outlive the store it was made on.
TEST_F(ForeignChange, AWatchThatWentHearsNothing) {
  ASSERT_EQ(shown(), "0 true");
  int kept = 0;
  int gone = 0;
  PreferenceWatch drop;
  // Told first of the same change, it drops the other before the other is called.
  PreferenceWatch keep = CreditData::watch([&] {
    ++kept;
    drop.reset();
  });
  drop = CreditData::watch([&gone] { ++gone; });
  PreferenceWatch dropped_before = CreditData::watch([&gone] { ++gone; });
  dropped_before.reset();
  storeAsAnotherWindow(R"({"tokbell.credit":3})");
  ASSERT_TRUE(runUntil([&] { return kept == 1; }));
  loop_.runPending();
  EXPECT_EQ(gone, 0);
  EXPECT_EQ(shown(), "3 true");

  PreferenceWatch outliving = CreditData::watch([] {});
  restartProgram();
  outliving.reset();
}

}  // namespace
}  // namespace tokbell
