// New view metrics between getting a frame ready and painting it: the paint follows the metrics told last.
#include <gtest/gtest.h>

#include <cstdint>

#include "toolkit/binding/widgets_binding.h"
#include "toolkit/layout/decorated_box.h"
#include "toolkit/testing/headless_host.h"

namespace tk {
namespace {

constexpr Color kFill{0xFF842029};

// The pixel at (x, y) of an ARGB32 image, opaque red, green and blue only.
uint32_t rgbAt(cairo_surface_t* image, int x, int y) {
  cairo_surface_flush(image);
  const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// GTK runs the frame clock's tick (where the engine gets a frame ready) before its layout (where the view
// learns its size), then paints; a view that had no size yet is told its first one in between.
TEST(ViewMetrics, APaintAfterNewMetricsLaysOutAtThem) {
  struct Case {
    const char* name = nullptr;
    Size prepared;  // the size the frame was got ready at
    Size told;      // the size told before the paint, and painted at
  };
  const Case cases[] = {
      {"a view not yet sized", {1, 1}, {1280, 720}},
      {"a view made smaller", {1280, 720}, {400, 440}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::HeadlessHost host;
    host.runApp(make<ColoredBox>(kFill, nullptr));
    auto& binding = WidgetsBinding::instance();
    const TimePoint frame{Duration{16667}};
    binding.prepareFrame(c.prepared, 1, frame);
    binding.setViewMetrics(c.told, 1);

    const int width = static_cast<int>(c.told.width), height = static_cast<int>(c.told.height);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    binding.drawFrame(cr, c.told, 1, frame);
    cairo_destroy(cr);

    EXPECT_EQ(binding.rootElement()->size().width, c.told.width);
    EXPECT_EQ(binding.rootElement()->size().height, c.told.height);
    EXPECT_EQ(rgbAt(image, width - 1, height - 1), kFill.argb & 0xFFFFFF);
    cairo_surface_destroy(image);
  }
}

}  // namespace
}  // namespace tk
