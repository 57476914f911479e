// librsvg handles, kept for the life of the process. A picture that cannot be loaded or drawn is reported
// once on standard error and then draws nothing.
#include "toolkit/painting/svg_picture.h"

#include <librsvg/rsvg.h>

#include <iostream>
#include <map>
#include <tuple>

#include "toolkit/binding/host.h"

namespace tk {

namespace {

struct HandleDeleter {
  void operator()(RsvgHandle* handle) const {
    if (handle) g_object_unref(handle);
  }
};

std::map<std::string, std::unique_ptr<RsvgHandle, HandleDeleter>>& handles() {
  static std::map<std::string, std::unique_ptr<RsvgHandle, HandleDeleter>> cache;
  return cache;
}

RsvgHandle* handleFor(const std::string& asset) {
  auto& cache = handles();
  auto found = cache.find(asset);
  if (found != cache.end()) return found->second.get();
  const std::string path = (assetDir() / asset).string();
  g_autoptr(GError) error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  // librsvg's parse errors end in a line break of their own.
  if (!handle)
    std::cerr << "tokbell: cannot load the picture " << asset << ": " << g_strchomp(error->message)
              << std::endl;
  // A failure is kept too, so it is neither retried nor reported again.
  return cache.emplace(asset, handle).first->second.get();
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// The picture's drawing operations at one size, recorded once: replaying them stays vector-sharp at any
// device scale and skips walking the document on every frame.
cairo_surface_t* recordingFor(const std::string& asset, RsvgHandle* handle, double width, double height) {
  static std::map<std::tuple<std::string, double, double>, std::unique_ptr<cairo_surface_t, SurfaceDeleter>>
      cache;
  auto key = std::make_tuple(asset, width, height);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second.get();
  cairo_rectangle_t extents{0, 0, width, height};
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  cairo_t* cr = cairo_create(recording);
  RsvgRectangle target{0, 0, width, height};
  g_autoptr(GError) error = nullptr;
  if (!rsvg_handle_render_document(handle, cr, &target, &error))
    std::cerr << "tokbell: cannot draw the picture " << asset << ": " << g_strchomp(error->message)
              << std::endl;
  cairo_destroy(cr);
  return cache.emplace(key, recording).first->second.get();
}

}  // namespace

void SvgCache::draw(const std::string& asset, cairo_t* cr, Rect viewport) {
  RsvgHandle* handle = handleFor(asset);
  if (!handle) return;
  cairo_surface_t* recording = recordingFor(asset, handle, viewport.width, viewport.height);
  cairo_save(cr);
  cairo_set_source_surface(cr, recording, viewport.left, viewport.top);
  cairo_paint(cr);
  cairo_restore(cr);
}

int SvgCache::parsedCount() {
  return static_cast<int>(handles().size());
}

Size SvgPicture::layout(RenderElement&, const BoxConstraints& constraints) const {
  return constraints.constrain({width_, height_});
}

void SvgPicture::paint(RenderElement& self, cairo_t* cr, Offset origin) const {
  SvgCache::draw(asset_, cr, {origin.x, origin.y, self.size().width, self.size().height});
}

}  // namespace tk
