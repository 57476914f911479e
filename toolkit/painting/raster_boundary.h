// Paints its child once into a raster and shows that raster again while the child paints the same: a
// picture that only moves costs one copy per frame instead of its whole drawing.
#pragma once

#include <cairo.h>

#include <vector>

#include "toolkit/layout/single_child.h"

namespace tk {

// The child's painting must stay within its rectangle and kPaintOverflow around it; what lies beyond is cut
// off. A move by whole device pixels reuses the raster as it is; a move by a fraction of one (an animation's
// offset) shows it at the nearest whole pixel, so only a resting child is drawn exactly where it lies.
class RasterBoundary : public SingleChildRenderWidget {
 public:
  explicit RasterBoundary(WidgetPtr child, Key key = {})
      : SingleChildRenderWidget(std::move(child), std::move(key)) {}
  // The raster is its painting: it is repainted where it was and where it is whenever it moves or its
  // child's painting changes.
  bool paintsItself() const override { return true; }
  bool paintsLike(const RenderWidget&) const override { return true; }
  std::unique_ptr<Element> createElement(WidgetPtr self) const override;
};

class RasterBoundaryElement : public RenderElement {
 public:
  using RenderElement::RenderElement;
  ~RasterBoundaryElement() override;

  void paint(cairo_t* cr, Offset origin) override;
  void collectDamage(Offset origin, std::vector<Rect>& damage) override;
  // How many times the child has been painted into a raster (for tests).
  int rasterized() const { return rasterized_; }

 protected:
  bool keepsDescendantsPainting() const override { return true; }
  void descendantPaintingRemoved() override { stale_ = true; }

 private:
  // The raster and what it was made for: the device scale of the drawing, the fraction of a device pixel
  // at which the child's resting place falls, and the kind of surface it can be copied onto cheaply.
  struct Raster {
    cairo_surface_t* surface = nullptr;
    double scale = 0;
    Offset phase;
    Size size;
    cairo_surface_type_t target_type = CAIRO_SURFACE_TYPE_IMAGE;
    cairo_device_t* target_device = nullptr;
  };
  void drop();

  Raster raster_;
  bool stale_ = true;         // the child paints differently from the raster
  std::vector<Rect> inside_;  // the child's damage in this frame, in the boundary's coordinates
  int rasterized_ = 0;
};

}  // namespace tk
