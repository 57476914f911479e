// librsvg handles, kept for the life of the process.
#include "toolkit/painting/svg_picture.h"

#include <librsvg/rsvg.h>

#include <map>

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
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), nullptr);
  return cache.emplace(asset, handle).first->second.get();
}

}  // namespace

void SvgCache::draw(const std::string& asset, cairo_t* cr, Rect viewport) {
  RsvgHandle* handle = handleFor(asset);
  if (!handle) return;
  RsvgRectangle target{viewport.left, viewport.top, viewport.width, viewport.height};
  rsvg_handle_render_document(handle, cr, &target, nullptr);
}

int SvgCache::parsedCount() { return static_cast<int>(handles().size()); }

Size SvgPicture::layout(RenderElement&, const BoxConstraints& constraints) const {
  return constraints.constrain({width_, height_});
}

void SvgPicture::paint(RenderElement& self, cairo_t* cr, Offset origin) const {
  SvgCache::draw(asset_, cr, {origin.x, origin.y, self.size().width, self.size().height});
}

}  // namespace tk
