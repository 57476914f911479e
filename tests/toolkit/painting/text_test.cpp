// Text is shaped once per text and font, and the shared layout paints what a layout made for the painter
// would. Text keeps to the width it is given: its lines wrap, inside a word where they must, and it paints
// within the box it was laid out in.
#include "toolkit/painting/text.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/layout/flex.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/testing/headless_host.h"

namespace {

using tk::shapedText;
using tk::TextStyle;

const TextStyle kMerit{20.0, 500, tk::kBlack};

// Checks that measuring and painting the same text in the same font reuse one layout without shaping again,
// and that another text, size or weight gets a layout of its own.
TEST(ShapedText, ShapedOncePerTextAndFont) {
  PangoLayout* merit = shapedText("当前功德: 7", kMerit);
  PangoRectangle first;
  pango_layout_get_extents(merit, nullptr, &first);
  const guint serial = pango_layout_get_serial(merit);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 100);
  cairo_surface_set_device_scale(surface, 2, 2);
  cairo_t* cr = cairo_create(surface);
  pango_cairo_show_layout(cr, shapedText("当前功德: 7", kMerit));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  EXPECT_EQ(shapedText("当前功德: 7", kMerit), merit);
  EXPECT_EQ(pango_layout_get_serial(merit), serial) << "painting changed the layout, so it was shaped again";

  struct Other {
    const char* why;
    std::string text;
    TextStyle style;
  };
  const Other others[] = {
      {"text", "当前功德: 8", kMerit},
      {"size", "当前功德: 7", TextStyle{.size = 21.0, .weight = 500, .color = tk::kBlack}},
      {"weight", "当前功德: 7", TextStyle{.size = 20.0, .weight = 700, .color = tk::kBlack}},
  };
  for (const auto& other : others) {
    SCOPED_TRACE(other.why);
    EXPECT_NE(shapedText(other.text, other.style), merit);
  }
  EXPECT_EQ(shapedText("当前功德: 7", TextStyle{.size = 20.0, .weight = 500, .color = tk::kWhite}), merit)
      << "colour is not shaped";
}

std::vector<unsigned char> pixels(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  return {data, data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface)};
}

// Checks that at device scales 1 and 2 the shared layout paints the same pixels as a layout made for the
// painter's own context.
TEST(ShapedText, SharedLayoutPaintsLikeOneMadeForThePainter) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    auto draw = [&](bool shared) {
      cairo_surface_t* surface = cairo_image_surface_create(
          CAIRO_FORMAT_ARGB32, static_cast<int>(300 * scale), static_cast<int>(40 * scale));
      cairo_surface_set_device_scale(surface, scale, scale);
      cairo_t* cr = cairo_create(surface);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, 3, 2);
      if (shared) {
        pango_cairo_show_layout(cr, shapedText("当前功德: 12345", kMerit));
      } else {
        PangoLayout* own = pango_cairo_create_layout(cr);
        PangoContext* context = pango_layout_get_context(own);
        pango_cairo_context_set_font_options(
            context, pango_cairo_context_get_font_options(
                         pango_layout_get_context(shapedText("当前功德: 12345", kMerit))));
        pango_cairo_context_set_resolution(context, 96);
        pango_layout_context_changed(own);
        pango_layout_set_font_description(
            own, pango_layout_get_font_description(shapedText("当前功德: 12345", kMerit)));
        pango_layout_set_text(own, "当前功德: 12345", -1);
        pango_cairo_show_layout(cr, own);
        g_object_unref(own);
      }
      cairo_destroy(cr);
      auto result = pixels(surface);
      cairo_surface_destroy(surface);
      return result;
    };
    const auto shared = draw(true);
    EXPECT_EQ(shared, draw(false));
    EXPECT_NE(std::memchr(shared.data(), 0xff, shared.size()), nullptr) << "nothing was painted";
  }
}

// Checks that a text wider than its box wraps inside it and paints nothing beyond it, while a text with no
// width to keep to stays on one line.
TEST(Text, WrapsWithinAGivenWidthAndPaintsInsideIt) {
  using namespace tk;
  using Host = tk::testing::HeadlessHost;
  Host host;
  const std::string word(40, 'W');  // one word far wider than 200 pixels
  host.runApp(make<Column>(
      std::vector<WidgetPtr>{
          make<Text>("W", TextStyle{}, Key("line")),
          make<SizedBox>(200, -1, make<Text>(word, TextStyle{}, Key("narrow"))),
          make<Row>(std::vector<WidgetPtr>{make<Text>(word, TextStyle{}, Key("unbounded"))})},
      Flex::Options{.main_axis_size = MainAxisSize::min, .cross_axis_alignment = CrossAxisAlignment::start}));
  host.settle();

  const Rect line = Host::rectOf(*host.findKey("line").at(0));
  const Rect narrow = Host::rectOf(*host.findKey("narrow").at(0));
  const Rect unbounded = Host::rectOf(*host.findKey("unbounded").at(0));
  EXPECT_EQ(narrow.width, 200);
  EXPECT_GT(narrow.height, 2 * line.height) << "the word breaks over several lines";
  EXPECT_GT(unbounded.width, 400);
  EXPECT_EQ(unbounded.height, line.height) << "without a width to keep to, text stays on one line";

  // Nothing of the narrow text is painted to its right, on any of its lines.
  for (double y = narrow.top; y < narrow.top + narrow.height; y += 1) {
    const Color background = host.pixel(1200, y);
    for (double x = narrow.left + narrow.width + 1; x < 700; x += 1) {
      ASSERT_EQ(host.pixel(x, y), background) << "ink at " << x << ", " << y;
    }
  }
}

}  // namespace
