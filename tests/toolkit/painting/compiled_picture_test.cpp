// The build's compiled pictures against librsvg's drawing of the same files, and which drawing a file gets.
#include "toolkit/painting/picture_drawing.h"

#include <gtest/gtest.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "toolkit/layout/decorated_box.h"
#include "toolkit/painting/svg_picture.h"
#include "toolkit/testing/headless_host.h"

namespace tk {
namespace {

const std::filesystem::path kSourceRoot = TOKBELL_SOURCE_DIR;

struct Canvas {
  int width, height;
  double scale;
  cairo_surface_t* surface;
  cairo_t* cr;
  Canvas(int logical_width, int logical_height, double device_scale)
      : width(logical_width),
        height(logical_height),
        scale(device_scale),
        surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width * scale)),
                                           static_cast<int>(std::ceil(height * scale)))) {
    cairo_surface_set_device_scale(surface, scale, scale);
    cr = cairo_create(surface);
  }
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // The largest difference of one channel between the two canvases' premultiplied pixels, and where.
  int largestDifference(const Canvas& other, int* at_x, int* at_y) const {
    cairo_surface_flush(surface);
    cairo_surface_flush(other.surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* a = cairo_image_surface_get_data(surface);
    const unsigned char* b = cairo_image_surface_get_data(other.surface);
    int largest = 0;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(surface) * 4; ++x) {
        const int difference = std::abs(a[y * stride + x] - b[y * stride + x]);
        if (difference > largest) {
          largest = difference;
          *at_x = x / 4;
          *at_y = y;
        }
      }
    return largest;
  }
};

std::string sourceBytes(const PictureDrawing& drawing) {
  return tbtest::readFile(kSourceRoot / drawing.source);
}

// Every SVG file below assets/, as bundle paths.
std::set<std::string> shippedPictures() {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSourceRoot / "assets"))
    if (entry.path().extension() == ".svg")
      found.insert(std::filesystem::relative(entry.path(), kSourceRoot).generic_string());
  return found;
}

// Checks that every shipped picture is compiled, from its file's current bytes, and only those.
TEST(CompiledPicture, EveryShippedPictureIsCompiledFromItsBytes) {
  std::set<std::string> compiled;
  for (const PictureDrawing& drawing : compiledPictures()) {
    compiled.insert(drawing.source);
    EXPECT_EQ(compiledPictureFor(sourceBytes(drawing)), &drawing) << drawing.source;
  }
  EXPECT_EQ(compiled, shippedPictures());
  EXPECT_EQ(compiledPictureFor(sourceBytes(compiledPictures()[0]) + " "), nullptr)
      << "one byte more is another file";
}

// Checks that each compiled picture draws what librsvg draws from its file, pixel for pixel but for rounding:
// square and oblong viewports (the picture fitted and centred) at device scales 1, 1.5 and 2. The viewport
// starts on a whole device pixel: librsvg composes an opacity layer from a surface that it resamples when
// the origin falls between pixels, which blurs that layer's edges by itself.
TEST(CompiledPicture, DrawsWhatLibrsvgDrawsAtEverySizeAndScale) {
  struct Case {
    int width, height;
    double scale;
  };
  const Case cases[] = {{24, 24, 1},   {24, 24, 2}, {48, 48, 1.5}, {100, 100, 1},
                        {200, 200, 2}, {90, 40, 1}, {30, 64, 1.5}};
  // Of 255 per premultiplied channel: coverage and colour rounding only. A colour, stop, opacity, width, cap,
  // join or position that is off by a little differs by far more along some edge.
  constexpr int kTolerance = 3;
  for (const PictureDrawing& drawing : compiledPictures()) {
    const std::string bytes = sourceBytes(drawing);
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    ASSERT_NE(handle, nullptr) << drawing.source << ": " << error->message;
    const CompiledPicture picture(drawing);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(drawing.source) + " at " + std::to_string(c.width) + "x" +
                   std::to_string(c.height) + " scale " + std::to_string(c.scale));
      Canvas expected(c.width + 4, c.height + 4, c.scale), actual(c.width + 4, c.height + 4, c.scale);
      const RsvgRectangle viewport{2, 2, double(c.width), double(c.height)};
      ASSERT_TRUE(rsvg_handle_render_document(handle, expected.cr, &viewport, nullptr));
      picture.draw(actual.cr, {viewport.x, viewport.y, viewport.width, viewport.height});
      int x = 0, y = 0;
      const int difference = actual.largestDifference(expected, &x, &y);
      EXPECT_LE(difference, kTolerance) << "at pixel " << x << "," << y;
    }
    g_object_unref(handle);
  }
}

// Draws `asset` from the asset folder `root` at 60x60 on white and gives the pixel at (x, y).
Color pixelOf(const std::filesystem::path& root, const std::string& asset, int x, int y) {
  testing::HeadlessHost host(testing::HeadlessHost::Options{.asset_dir = root, .size = {60, 60}});
  host.runApp(make<ColoredBox>(kWhite, make<SvgPicture>(asset, 60, 60)));
  host.pump(testing::kFrameInterval);
  return host.pixel(x, y);
}

// Checks that a shipped picture whose file was replaced draws the file's new content, not the drawing
// compiled from the old bytes, and reports nothing.
TEST(CompiledPicture, AReplacedFileDrawsItsNewContent) {
  const std::string asset = "assets/svg/about.svg";
  const std::string original = tbtest::readFile(kSourceRoot / asset);
  ASSERT_NE(compiledPictureFor(original), nullptr);
  // A point on the disc, beside the "i".
  EXPECT_EQ(pixelOf(kSourceRoot, asset, 20, 30), Color{0xFFFAEBD7});

  tbtest::TempDir root;
  std::filesystem::create_directories(root / "assets/svg");
  std::string replaced = original;
  const std::string disc = "fill=\"#FAEBD7\"";
  ASSERT_NE(replaced.find(disc), std::string::npos);
  replaced.replace(replaced.find(disc), disc.size(), "fill=\"#0000FF\"");
  ASSERT_TRUE(g_file_set_contents((root / asset).c_str(), replaced.data(), replaced.size(), nullptr));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pixelOf(root.path(), asset, 20, 30), Color{0xFF0000FF});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace tk
