// A window that ends right after its taps: the changes queued behind a rewrite still reach the file, and
// another instance that never lets go of the lock delays the end only for a bounded time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "plugins/preferences/library/preferences_file.h"
#include "tests/plugins/preferences/fixture/data_home_fixture.h"
#include "tests/plugins/preferences/fixture/driver_process.h"

namespace tokbell {
namespace {

namespace fs = std::filesystem;
using testing::OtherInstancesLock;

class Exit : public testing::DataHomeFixture {
 protected:
  fs::path driverDir() const { return dataHome() / DRIVER_EXECUTABLE_NAME; }
  std::string stored() const {
    std::ifstream in(driverDir() / kPreferencesFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// The first tap's rewrite waits for the lock; the other four queue behind it and the window ends before
// the lock is free. Every tap is stored all the same.
TEST_F(Exit, ChangesQueuedBehindAWaitingRewriteAreWrittenBeforeTheProcessEnds) {
  fs::create_directories(driverDir());
  testing::DriverProcess window;
  ASSERT_EQ(window.answer(), "loaded credit 0");
  auto other = std::make_unique<OtherInstancesLock>(driverDir());
  EXPECT_EQ(window.ask("quick 5"), "credit 5");
  window.closeInput();
  EXPECT_EQ(window.answer(), "closing");
  other.reset();
  EXPECT_EQ(window.finish(), 0);
  EXPECT_EQ(stored(), R"({"tokbell.credit":5})");
  EXPECT_TRUE(window.takeDiagnostics().empty());
}

// The lock stays held until the window has ended: it ends anyway, and each tap it could not write prints
// its line, one per change.
TEST_F(Exit, ALockHeldForeverEndsTheWaitAndEveryUnsavedChangePrintsItsLine) {
  fs::create_directories(driverDir());
  std::ofstream(driverDir() / kPreferencesFileName) << R"({"tokbell.credit":7})";
  testing::DriverProcess window;
  ASSERT_EQ(window.answer(), "loaded credit 7");
  OtherInstancesLock other(driverDir());
  EXPECT_EQ(window.ask("quick 3"), "credit 10");
  window.closeInput();
  EXPECT_EQ(window.answer(), "closing");
  EXPECT_EQ(window.answer(), "(the driver ended)");
  EXPECT_EQ(window.finish(), 0);
  const std::vector<std::string> lines = window.takeDiagnostics();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  for (const std::string& line : lines)
    EXPECT_TRUE(line.starts_with("Error saving preferences to disk: ")) << line;
  EXPECT_EQ(stored(), R"({"tokbell.credit":7})") << "nothing is written under another instance's lock";
}

}  // namespace
}  // namespace tokbell
