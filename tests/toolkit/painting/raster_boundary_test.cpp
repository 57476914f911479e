// A picture kept as a raster shows the same pixels as the picture drawn directly, frame after frame of
// partial repaints, and is drawn again only when what it shows changes.
#include "toolkit/painting/raster_boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/binding/widgets_binding.h"
#include "toolkit/layout/align.h"
#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/padding.h"
#include "toolkit/layout/sized_box.h"
#include "toolkit/layout/translate.h"
#include "toolkit/painting/svg_picture.h"
#include "toolkit/testing/headless_host.h"

namespace tk {
namespace {

using testing::HeadlessHost;

constexpr Color kField{0xFF842029};

// What the stage shows: a picture (or an empty box) laid out at `place`, its drawing moved by `shift`.
struct Scene {
  Offset place{10, 10};
  Offset shift{};
  std::string asset = "assets/shaded_disc.svg";  // empty: a box of the same size that paints nothing
  double size = 40;
};

class Stage;

class StageState : public StateOf<Stage> {
 public:
  static StageState*& current() {
    static StageState* state = nullptr;
    return state;
  }
  void setUp() override;
  void dispose() override { current() = nullptr; }
  void show(const Scene& scene) {
    setState([&] { scene_ = scene; });
  }
  WidgetPtr build(BuildContext&) override;

 private:
  Scene scene_;
};

class Stage : public StatefulWidget {
 public:
  Stage(bool cached, Scene first) : cached_(cached), first_(std::move(first)) {}
  std::unique_ptr<State> createState() const override { return std::make_unique<StageState>(); }
  bool cached() const { return cached_; }
  const Scene& first() const { return first_; }

 private:
  bool cached_;
  Scene first_;
};

void StageState::setUp() {
  current() = this;
  scene_ = widget().first();
}

WidgetPtr StageState::build(BuildContext&) {
  WidgetPtr picture = scene_.asset.empty() ? make<SizedBox>(scene_.size, scene_.size)
                                           : make<SvgPicture>(scene_.asset, scene_.size, scene_.size);
  if (widget().cached()) picture = make<RasterBoundary>(picture);
  return make<ColoredBox>(
      kField,
      make<Align>(Alignment::topLeft(), make<Padding>(EdgeInsets::only(scene_.place.x, scene_.place.y, 0, 0),
                                                      make<Translate>(scene_.shift, picture))));
}

using Pixels = std::vector<unsigned char>;

Pixels pixelsOf(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  return Pixels(data,
                data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface));
}

// Whether two frames are the same bytes; on a difference, where the first one is.
::testing::AssertionResult samePixels(const Pixels& got, const Pixels& want, int stride) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i])
      return ::testing::AssertionFailure()
             << "first difference at pixel (" << (i % stride) / 4 << ", " << i / stride << ")";
  return ::testing::AssertionSuccess();
}

struct Frame {
  Pixels pixels;
  int stride = 0;
  int rasterized = 0;  // rasters made by the boundary, when there is one
};

HeadlessHost::Options options(double device_scale) {
  return {.asset_dir = TOKBELL_TOOLKIT_TEST_DIR "/painting", .size = {80, 70}, .device_scale = device_scale};
}

int rasterizedIn(const HeadlessHost& host) {
  const auto boundaries = host.findType<RasterBoundary>();
  return boundaries.empty() ? 0 : static_cast<RasterBoundaryElement*>(boundaries.at(0))->rasterized();
}

// Shows each scene in turn, one frame each (each after the first a partial repaint over the one before),
// and gives the last frame.
Frame show(const std::vector<Scene>& scenes, bool cached, double device_scale = 1) {
  HeadlessHost host(options(device_scale));
  host.runApp(make<Stage>(cached, scenes.at(0)));
  host.settle();
  for (std::size_t i = 1; i < scenes.size(); ++i) {
    StageState::current()->show(scenes[i]);
    host.settle();
  }
  return {pixelsOf(host.surface()), cairo_image_surface_get_stride(host.surface()), rasterizedIn(host)};
}

// Checks that a resting picture's raster matches the direct drawing byte for byte, wherever in a device
// pixel its place falls and at any scale the painter was given.
TEST(RasterBoundary, ARestingPictureMatchesTheDirectDrawing) {
  for (double device_scale : {1.0, 2.0, 1.5})
    for (Offset place : {Offset{10, 10}, Offset{10.25, 7.5}, Offset{3.3, 9.7}}) {
      SCOPED_TRACE(::testing::Message() << "scale " << device_scale << " at " << place.x << ", " << place.y);
      const Scene scene{.place = place};
      const Frame direct = show({scene}, false, device_scale);
      const Frame cached = show({scene}, true, device_scale);
      EXPECT_TRUE(samePixels(cached.pixels, direct.pixels, direct.stride));
      EXPECT_EQ(cached.rasterized, 1);
    }
}

// Checks that moves keep the one raster: one by whole pixels shows exactly the direct drawing there, one by
// a fraction shows it at the nearest whole pixel, and back at rest nothing of the moves is left on screen.
TEST(RasterBoundary, MovesReuseTheRasterAndLeaveNothingBehind) {
  const Scene rest{.place = {10.25, 7.5}};
  struct Case {
    std::vector<Offset> shifts;  // the drawing's moves, one frame each
    Offset shown;                // where the last frame shows it
  };
  const std::vector<Case> cases{
      {{{0, -3}}, {0, -3}},
      {{{0, -1.6}, {0, -3.3}, {2.2, -5}}, {2, -5}},
      {{{0, -1.6}, {0, -3.3}, {0, 0}}, {0, 0}},
      {{{0, -0.5}}, {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ends at " << c.shifts.back().x << ", " << c.shifts.back().y);
    std::vector<Scene> scenes{rest};
    for (Offset shift : c.shifts) scenes.push_back({.place = rest.place, .shift = shift});
    const Frame cached = show(scenes, true);
    const Frame direct = show({{.place = rest.place, .shift = c.shown}}, false);
    EXPECT_TRUE(samePixels(cached.pixels, direct.pixels, direct.stride));
    EXPECT_EQ(cached.rasterized, 1) << "a move drew the picture again";
  }
}

// Checks that what changes the picture's painting makes a new raster, even where the change itself damages
// nothing inside (the picture taken away for a box that paints nothing).
TEST(RasterBoundary, AChangeOfThePaintingMakesANewRaster) {
  const Scene rest{.place = {12, 9}};
  const std::vector<std::pair<const char*, Scene>> changes{
      {"another picture", {.place = rest.place, .asset = "assets/blue_square.svg"}},
      {"another size", {.place = rest.place, .size = 30}},
      {"the picture taken away", {.place = rest.place, .asset = ""}},
      {"laid out half a pixel further", {.place = {12.5, 9}}},
  };
  for (const auto& [name, changed] : changes) {
    SCOPED_TRACE(name);
    const Frame cached = show({rest, changed}, true);
    const Frame direct = show({changed}, false);
    EXPECT_TRUE(samePixels(cached.pixels, direct.pixels, direct.stride));
    EXPECT_EQ(cached.rasterized, 2);
  }
}

// Paints the whole tree into a surface of its own, as the view does: the device scale and the paint region's
// offset are the surface's, not the painter's transform.
Pixels paintWithSurfaceScale(double scale, Offset device_offset) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 140);
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_surface_set_device_offset(surface, device_offset.x, device_offset.y);
  cairo_t* cr = cairo_create(surface);
  auto& binding = WidgetsBinding::instance();
  binding.drawFrame(cr, binding.viewSize(), scale, TimePoint{});
  cairo_destroy(cr);
  Pixels pixels = pixelsOf(surface);
  cairo_surface_destroy(surface);
  return pixels;
}

// Checks that a raster made for one surface scale is made again for another, and that it lands at the right
// place under a surface's own scale and offset, as the window's paint surfaces have them.
TEST(RasterBoundary, FollowsTheSurfacesScaleAndOffset) {
  const std::vector<std::pair<double, Offset>> surfaces{
      {2, {0, 0}}, {2, {-6, -4}}, {1, {-3, 0}}, {2, {0, 0}}};
  std::vector<Pixels> direct;
  for (bool cached : {false, true}) {
    HeadlessHost host(options(1));
    host.runApp(make<Stage>(cached, Scene{.place = {10, 7}}));
    host.settle();
    const int before = rasterizedIn(host);
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
      SCOPED_TRACE(::testing::Message()
                   << "scale " << surfaces[i].first << " offset " << surfaces[i].second.x);
      const Pixels pixels = paintWithSurfaceScale(surfaces[i].first, surfaces[i].second);
      if (!cached) {
        direct.push_back(pixels);
        continue;
      }
      EXPECT_TRUE(samePixels(pixels, direct[i], 160 * 4));
    }
    if (cached) {
      EXPECT_EQ(rasterizedIn(host) - before, 3) << "one raster per change of scale";
    }
  }
}

}  // namespace
}  // namespace tk
