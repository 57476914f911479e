// Starting, tapping and reading back an installed program on the test's X server.
#include "tests/install/support/program_window.h"

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tbtest {

namespace {

// The woodblock's centre, in window coordinates.
constexpr int kWoodblockX = kWindowWidth / 2;
// With the 720-pixel window and 76-pixel bar this is 76 + 644 / 2 = 398; the matching x is 640.
constexpr int kWoodblockY = kTopBarHeight + (kWindowHeight - kTopBarHeight) / 2;

}  // namespace

void ProgramWindowTest::SetUp() {
  ASSERT_TRUE(xvfb_.started()) << "the test needs its own X server: " << xvfb_.error();
  // The connection needs the display of a running server, so it is made only after the check
  // above.
  x_ = std::make_unique<XConnection>(xvfb_.display());
  ASSERT_TRUE(x_->connected()) << "cannot connect to " << xvfb_.display();
}

Environment ProgramWindowTest::desktopEnvironment(const std::filesystem::path& share_dir) const {
  Environment environment = x11Environment(home_, xvfb_);
  // Earlier folders in XDG_DATA_DIRS take precedence, so the entry and icons under share_dir win
  // over system copies.
  environment.set("XDG_DATA_DIRS", share_dir.string() + ":/usr/local/share:/usr/share")
      .set("TOKBELL_AUDIO_SINK", "fakesink");
  return environment;
}

std::unique_ptr<ChildProcess> ProgramWindowTest::start(const std::filesystem::path& program,
                                                       Environment environment, const std::string& name) {
  auto child = launch(program, {}, std::move(environment), home_, name);
  // Not fatal, because ASSERT_ macros cannot be used in a function that returns a value; the child
  // is returned even when it failed to start.
  EXPECT_TRUE(child->started()) << child->startError();
  return child;
}

std::optional<Window> ProgramWindowTest::waitForHomeScreen(ChildProcess& program) {
  const std::vector<Window> windows = x_->waitForWindowsOf(program);
  if (windows.size() != 1) {
    ADD_FAILURE() << "expected one window, found " << windows.size() << "; the program's errors:\n"
                  << program.standardError();
    return std::nullopt;
  }
  const Window window = windows.front();
  // The body is brand red at its left edge and the woodblock covers its middle.
  const bool drawn = waitUntil([&] {
    // Read again on each poll, so a window that moves or is resized meanwhile is still sampled in
    // the right place.
    const WindowRect rect = x_->rectOf(window);
    // Both samples are needed: an unpainted window could also differ from red at its centre, and a
    // red edge alone could be the body before its picture is drawn.
    return x_->pixel(rect.x + 4, rect.y + kWoodblockY) == kBrandRed &&
           x_->pixel(rect.x + kWoodblockX, rect.y + kWoodblockY) != kBrandRed;
  });
  if (!drawn) {
    ADD_FAILURE() << "the window never showed the woodblock on the body; the program printed:\n"
                  << program.standardOutput() << "errors:\n"
                  << program.standardError();
    return std::nullopt;
  }
  return window;
}

void ProgramWindowTest::clickWoodblock(Window window) {
  const WindowRect rect = x_->rectOf(window);
  x_->click(rect.x + kWoodblockX, rect.y + kWoodblockY);
}

std::optional<long long> ProgramWindowTest::storedCredit() const {
  const auto file = home_.dataHome() / "com.quorrel.tokbell" / "preferences.json";
  // Parsing without exceptions turns empty or half-written text into a discarded value, which is
  // no object, so callers can poll while the program is still saving.
  const auto document = nlohmann::json::parse(readFile(file), nullptr, false);
  if (!document.is_object()) return std::nullopt;
  // The dot is part of one flat key, not a path into nested objects.
  const auto credit = document.find("tokbell.credit");
  if (credit == document.end() || !credit->is_number_integer()) return std::nullopt;
  return credit->get<long long>();
}

void ProgramWindowTest::closeAndExpectCleanExit(ChildProcess& program, Window window) {
  x_->askToClose(window);
  EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
}

std::optional<std::string> wmClassInstance(XConnection& x, Window window) {
  const auto wm_class = x.textProperty(window, "WM_CLASS");
  if (!wm_class) return std::nullopt;
  // For "app\0App\0" find gives 3, leaving "app"; without a NUL the whole text is kept.
  return wm_class->substr(0, wm_class->find('\0'));
}

}  // namespace tbtest
