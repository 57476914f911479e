// Pictures that cannot be loaded: reported once on standard error, drawn as nothing.
#include "toolkit/painting/svg_picture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "toolkit/layout/decorated_box.h"
#include "toolkit/testing/headless_host.h"

namespace tk {
namespace {

using testing::HeadlessHost;

// Draws `asset` on a white field in a host of its own and gives the lines written to standard error
// meanwhile.
std::vector<std::string> drawAndCollectErrors(const std::string& asset, Color* centre = nullptr) {
  ::testing::internal::CaptureStderr();
  {
    HeadlessHost host(
        HeadlessHost::Options{.asset_dir = TOKBELL_TOOLKIT_TEST_DIR "/painting", .size = {40, 40}});
    host.runApp(make<ColoredBox>(kWhite, make<SvgPicture>(asset, 40, 40)));
    host.pump(testing::kFrameInterval);
    if (centre) *centre = host.pixel(20, 20);
  }
  std::stringstream text(::testing::internal::GetCapturedStderr());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// Checks that a missing and a broken file each cost one line, naming the picture and librsvg's reason, on
// their first drawing and never again, and draw nothing; a good picture reports nothing and is drawn.
TEST(SvgPicture, APictureThatCannotBeLoadedIsReportedOnceAndDrawsNothing) {
  for (const char* asset : {"assets/no_such_picture.svg", "assets/broken.svg"}) {
    SCOPED_TRACE(asset);
    Color centre;
    const auto first = drawAndCollectErrors(asset, &centre);
    ASSERT_EQ(first.size(), 1u) << ::testing::PrintToString(first);
    const std::string prefix = std::string("tokbell: cannot load the picture ") + asset + ": ";
    EXPECT_EQ(first[0].rfind(prefix, 0), 0u) << first[0];
    EXPECT_GT(first[0].size(), prefix.size()) << "the reason follows";
    EXPECT_EQ(centre, kWhite);
    EXPECT_EQ(drawAndCollectErrors(asset), std::vector<std::string>{}) << "reported again";
  }
  Color centre;
  EXPECT_EQ(drawAndCollectErrors("assets/blue_square.svg", &centre), std::vector<std::string>{});
  EXPECT_EQ(centre, Color{0xFF0000FF});
}

}  // namespace
}  // namespace tk
