// The bounce's progress advances on frames; every drawing prints its offset.
#include "app/home/woodblock_bounce.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "toolkit/layout/translate.h"
#include "toolkit/painting/raster_boundary.h"
#include "toolkit/painting/svg_picture.h"
#include "toolkit/widgets/view_scope.h"

namespace tokbell {

std::string formatOffset(double offset) {
  if (std::isnan(offset)) return "NaN";
  if (std::isinf(offset)) return offset < 0 ? "-Infinity" : "Infinity";
  // The shortest round-trip digits, laid out as fixed notation from 1e-6 up to 1e21 and as d.ddde±x beyond.
  char buffer[40];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, offset, std::chars_format::scientific).ptr;
  std::string scientific(buffer, end);
  const bool negative = scientific[0] == '-';
  const std::size_t e = scientific.find('e');
  std::string digits = scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  // to_chars writes the exponent's sign always, which from_chars reads only when it is a minus.
  const std::size_t exponent_at = e + (scientific[e + 1] == '+' ? 2 : 1);
  int exponent = 0;
  std::from_chars(scientific.data() + exponent_at, scientific.data() + scientific.size(), exponent);
  std::string text;
  if (exponent >= -6 && exponent < 21) {
    if (exponent < 0) {
      text = "0." + std::string(-exponent - 1, '0') + digits;
    } else if (std::size_t(exponent) + 1 >= digits.size()) {
      text = digits + std::string(exponent + 1 - digits.size(), '0') + ".0";
    } else {
      text = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
    }
  } else {
    text = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + "e" +
           (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
  }
  return negative ? "-" + text : text;
}

namespace {

class WoodblockBounceState : public tk::StateOf<WoodblockBounce> {
 public:
  WoodblockBounceState() : ticker_([this](tk::Duration elapsed) { advance(elapsed); }) {}

  void setUp() override {
    progress_ = 0;
    apply(widget().control());
  }
  void didUpdateWidget(const tk::Widget&) override { apply(widget().control()); }
  void dispose() override { ticker_.stop(); }

  tk::WidgetPtr build(tk::BuildContext&) override {
    // Progress 0 gives exactly 0.0 (not -0.0); both ends draw the picture at its place.
    const double offset = progress_ == 0 ? 0.0 : -kBounceHeight * progress_;
    std::cout << formatOffset(offset) << std::endl;
    const double drawn = offset == -kBounceHeight ? 0.0 : offset;
    // The same tree at rest and mid-bounce, so the picture's raster outlives the bounce.
    return tk::make<tk::Translate>(
        tk::Offset{0, drawn}, tk::make<tk::RasterBoundary>(tk::make<tk::SvgPicture>(
                                  kWoodblockAsset, kWoodblockSize, kWoodblockSize, tk::Key("woodblock"))));
  }

 private:
  void apply(BounceControl control) {
    if (control == BounceControl::stop) {
      end();
      ticker_.stop();
      return;
    }
    progress_ = 0;
    end();
    ticker_.stop();
    ticker_.start(tk::ViewScope::viewOf(context()).frames());
    running_ = true;
  }

  // Reports the end of a running bounce.
  void end() {
    if (!running_) return;
    running_ = false;
    std::cout << "触发了。。。。" << std::endl;
  }

  void advance(tk::Duration elapsed) {
    setState([&] {
      progress_ = std::min(1.0, double(elapsed.count()) / double(kBounceDuration.count()));
      if (progress_ >= 1.0) {
        ticker_.stop();
        end();
      }
    });
  }

  double progress_ = 0;
  bool running_ = false;
  tk::Ticker ticker_;  // advancing while active
};

}  // namespace

std::unique_ptr<tk::State> WoodblockBounce::createState() const {
  return std::make_unique<WoodblockBounceState>();
}

}  // namespace tokbell
