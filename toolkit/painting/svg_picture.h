// An SVG picture from the asset bundle, drawn as vectors at the requested logical size.
#pragma once

#include <string>

#include "toolkit/widgets/render_widget.h"

namespace tk {

class SvgPicture : public RenderWidget {
 public:
  // `asset` is the bundle path, "assets/" included.
  SvgPicture(std::string asset, double width, double height, Key key = {})
      : RenderWidget(std::move(key)), asset_(std::move(asset)), width_(width), height_(height) {}
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
  void paint(RenderElement& self, cairo_t* cr, Offset origin) const override;
  bool paintsItself() const override { return true; }
  // The size only matters through the layout, which the damage compares by itself.
  bool paintsLike(const RenderWidget& old) const override {
    return asset_ == static_cast<const SvgPicture&>(old).asset_;
  }
  const std::string& asset() const { return asset_; }

 private:
  std::string asset_;
  double width_;
  double height_;
};

// Loads each file once per process, as the build's compiled drawing of exactly its bytes or else with
// librsvg; a missing or broken file is reported once on standard error and draws nothing.
class SvgCache {
 public:
  static void draw(const std::string& asset, cairo_t* cr, Rect viewport);
  // How many files have been loaded (for tests).
  static int loadedCount();
};

}  // namespace tk
