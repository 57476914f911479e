// SoundData: on by default, remembered across restarts, and a wrong type replaced by set.
#include "app/data/sound_data.h"

#include <gtest/gtest.h>

#include "tests/plugins/preferences/fixture/data_home_fixture.h"

namespace tokbell {
namespace {

using testing::describe;
using SoundDataTest = testing::DataHomeFixture;

// The sequence starts with false because the default is true, so each step is a real change. Every
// value is read twice, once from the running store and once after a restart, when it can only come
// from the file.
TEST_F(SoundDataTest, IsOnUntilSwitchedAndRemembersTheSwitchAcrossARestart) {
  EXPECT_EQ(describe(await(SoundData::load())), "true");
  for (bool on : {false, true, false}) {
    await(SoundData::set(on));
    EXPECT_EQ(describe(await(SoundData::load())), on ? "true" : "false");
    restartProgram();
    EXPECT_EQ(describe(await(SoundData::load())), on ? "true" : "false") << "after a restart";
  }
  EXPECT_EQ(preferences(), R"({"tokbell.sound":false})");
}

// 1 and 0 are not accepted as booleans. Unlike CreditData::add, which needs the old count and
// fails on a wrong type, set doesn't depend on the old value and so can overwrite it.
TEST_F(SoundDataTest, ASwitchOfAnotherTypeFailsLoadButSetReplacesIt) {
  for (const char* stored : {"\"yes\"", "1", "0", "[true]", "{}"}) {
    restartProgram();
    const std::string file = std::string(R"({"tokbell.sound":)") + stored + "}";
    writePreferences(file);
    const tk::Result<bool> broken = await(SoundData::load());
    ASSERT_FALSE(broken.ok()) << "stored " << stored;
    EXPECT_NE(broken.error().message.find("\"sound\""), std::string::npos) << broken.error().message;

    EXPECT_EQ(describe(await(SoundData::set(false))), "done");
    EXPECT_EQ(describe(await(SoundData::load())), "false") << "stored " << stored;
    EXPECT_EQ(preferences(), R"({"tokbell.sound":false})");
  }
}

}  // namespace
}  // namespace tokbell
