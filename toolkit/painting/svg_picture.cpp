// Pictures, kept for the life of the process: the build's compiled drawing when the file holds exactly the
// bytes it was compiled from, else a librsvg handle. A picture that cannot be loaded or drawn is reported
// once on standard error and then draws nothing.
#include "toolkit/painting/svg_picture.h"

#include <iostream>
#include <map>
#include <memory>
#include <tuple>

#include "toolkit/host/host.h"
#include "toolkit/painting/picture_drawing.h"
#include "toolkit/painting/rsvg_library.h"

namespace tk {

namespace {

struct HandleDeleter {
  void operator()(RsvgHandle* handle) const {
    if (handle) g_object_unref(handle);
  }
};

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// One file: at most one of the two is set; neither when it could not be loaded.
struct Picture {
  std::unique_ptr<CompiledPicture> compiled;
  std::unique_ptr<RsvgHandle, HandleDeleter> handle;
  // librsvg's drawing at each size, recorded once: replaying it stays vector-sharp at any device scale and
  // skips walking the document on every frame.
  std::map<std::pair<double, double>, std::unique_ptr<cairo_surface_t, SurfaceDeleter>> recordings;
};

void reportLoadFailure(const std::string& asset, const std::string& reason) {
  std::cerr << "tokbell: cannot load the picture " << asset << ": " << reason << std::endl;
}

std::unique_ptr<RsvgHandle, HandleDeleter> loadWithRsvg(const std::string& asset, const std::string& path) {
  std::string reason;
  const RsvgApi* rsvg = rsvgApi(&reason);
  if (!rsvg) {
    reportLoadFailure(asset, reason);
    return nullptr;
  }
  g_autoptr(GError) error = nullptr;
  RsvgHandle* handle = rsvg->new_from_file(path.c_str(), &error);
  // librsvg's parse errors end in a line break of their own.
  if (!handle) reportLoadFailure(asset, g_strchomp(error->message));
  return std::unique_ptr<RsvgHandle, HandleDeleter>(handle);
}

// Keyed by the file's path: tests draw the same asset name from more than one asset folder.
std::map<std::string, Picture>& pictures() {
  static std::map<std::string, Picture> cache;
  return cache;
}

Picture& pictureFor(const std::string& asset) {
  const std::string path = (assetDir() / asset).string();
  auto& cache = pictures();
  auto found = cache.find(path);
  if (found != cache.end()) return found->second;
  // A failure is kept too, so it is neither retried nor reported again.
  Picture& picture = cache[path];
  g_autofree gchar* contents = nullptr;
  gsize length = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    reportLoadFailure(asset, error->message);
  } else if (const PictureDrawing* drawing = compiledPictureFor({contents, length})) {
    picture.compiled = std::make_unique<CompiledPicture>(*drawing);
  } else {
    picture.handle = loadWithRsvg(asset, path);
  }
  return picture;
}

cairo_surface_t* recordingFor(const std::string& asset, Picture& picture, double width, double height) {
  auto key = std::make_pair(width, height);
  auto found = picture.recordings.find(key);
  if (found != picture.recordings.end()) return found->second.get();
  cairo_rectangle_t extents{0, 0, width, height};
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  cairo_t* cr = cairo_create(recording);
  RsvgRectangle target{0, 0, width, height};
  g_autoptr(GError) error = nullptr;
  if (!rsvgApi(nullptr)->render_document(picture.handle.get(), cr, &target, &error))
    std::cerr << "tokbell: cannot draw the picture " << asset << ": " << g_strchomp(error->message)
              << std::endl;
  cairo_destroy(cr);
  return picture.recordings.emplace(key, recording).first->second.get();
}

}  // namespace

void SvgCache::draw(const std::string& asset, cairo_t* cr, Rect viewport) {
  Picture& picture = pictureFor(asset);
  if (picture.compiled) return picture.compiled->draw(cr, viewport);
  if (!picture.handle) return;
  cairo_surface_t* recording = recordingFor(asset, picture, viewport.width, viewport.height);
  cairo_save(cr);
  cairo_set_source_surface(cr, recording, viewport.left, viewport.top);
  cairo_paint(cr);
  cairo_restore(cr);
}

int SvgCache::loadedCount() {
  return static_cast<int>(pictures().size());
}

Size SvgPicture::layout(RenderElement&, const BoxConstraints& constraints) const {
  return constraints.constrain({width_, height_});
}

void SvgPicture::paint(RenderElement& self, cairo_t* cr, Offset origin) const {
  SvgCache::draw(asset_, cr, {origin.x, origin.y, self.size().width, self.size().height});
}

}  // namespace tk
