// Prints, for each picture the build compiled, what drawing it costs from its compiled form and from librsvg
// (the way the toolkit drew every picture before, and still draws a replaced file): loading it once (reading
// the file, its digest and patterns; or librsvg's parse), and each later frame (replaying the operations; or
// replaying librsvg's recorded drawing), at the sizes the program shows them and at device scales 1 and 2.
// Medians over many draws, and the ratio of librsvg's to the compiled form's.
#include <glib.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "toolkit/painting/picture_drawing.h"

namespace {

using Clock = std::chrono::steady_clock;

double medianMicros(int count, const std::function<void()>& work) {
  std::vector<double> micros;
  for (int i = 0; i < count; ++i) {
    const auto begin = Clock::now();
    work();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
  }
  std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
  return micros[micros.size() / 2];
}

struct Canvas {
  cairo_surface_t* surface;
  cairo_t* cr;
  Canvas(double size, double scale) {
    const int pixels = static_cast<int>(std::ceil(size * scale));
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_surface_set_device_scale(surface, scale, scale);
    cr = cairo_create(surface);
  }
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// librsvg's drawing of `handle` at `size`, recorded once, as the toolkit keeps it.
cairo_surface_t* record(RsvgHandle* handle, double size) {
  cairo_rectangle_t extents{0, 0, size, size};
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  cairo_t* cr = cairo_create(recording);
  const RsvgRectangle viewport{0, 0, size, size};
  rsvg_handle_render_document(handle, cr, &viewport, nullptr);
  cairo_destroy(cr);
  return recording;
}

}  // namespace

int main() {
  std::printf("%-28s %5s %5s  %12s %12s %7s  %12s %12s %7s\n", "picture", "size", "scale", "load compiled",
              "load librsvg", "ratio", "frame compiled", "frame librsvg", "ratio");
  for (const tk::PictureDrawing& drawing : tk::compiledPictures()) {
    const std::string path = std::string(TOKBELL_BENCH_ASSET_DIR "/") + drawing.source;
    const std::string bytes = tbtest::readFile(path);
    if (tk::compiledPictureFor(bytes) != &drawing) {
      std::printf("%-28s changed since the build compiled it\n", drawing.source);
      continue;
    }
    // At the sizes the program shows them: the woodblock at 100 logical pixels, the fish at 50, the buttons'
    // and links' pictures at 15.
    const std::string source = drawing.source;
    const double size = source.find("woodblock") != std::string::npos ? 100
                        : source.find("fish") != std::string::npos    ? 50
                                                                      : 15;
    for (const double scale : {1.0, 2.0}) {
      Canvas canvas(size, scale);
      const double load_compiled = medianMicros(200, [&] {
        g_autofree gchar* contents = nullptr;
        gsize length = 0;
        g_file_get_contents(path.c_str(), &contents, &length, nullptr);
        const tk::CompiledPicture picture(*tk::compiledPictureFor({contents, length}));
        picture.draw(canvas.cr, {0, 0, size, size});
      });
      const double load_librsvg = medianMicros(200, [&] {
        RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), nullptr);
        cairo_surface_t* recording = record(handle, size);
        cairo_set_source_surface(canvas.cr, recording, 0, 0);
        cairo_paint(canvas.cr);
        cairo_surface_destroy(recording);
        g_object_unref(handle);
      });

      const tk::CompiledPicture picture(drawing);
      const double frame_compiled = medianMicros(2000, [&] { picture.draw(canvas.cr, {0, 0, size, size}); });
      RsvgHandle* handle =
          rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), nullptr);
      cairo_surface_t* recording = record(handle, size);
      const double frame_librsvg = medianMicros(2000, [&] {
        cairo_save(canvas.cr);
        cairo_set_source_surface(canvas.cr, recording, 0, 0);
        cairo_paint(canvas.cr);
        cairo_restore(canvas.cr);
      });
      cairo_surface_destroy(recording);
      g_object_unref(handle);

      std::printf("%-28s %5.0f %5.0f  %10.1f us %10.1f us %6.2fx  %10.1f us %10.1f us %6.2fx\n",
                  drawing.source, size, scale, load_compiled, load_librsvg, load_librsvg / load_compiled,
                  frame_compiled, frame_librsvg, frame_librsvg / frame_compiled);
    }
  }
  return 0;
}
