// Rows and columns: children side by side along a main axis.
#pragma once

#include "toolkit/widgets/render_widget.h"

namespace tk {

// Row and Column only fix the axis of Flex, which holds the children and options and does the
// layout for both. Main means along that axis and cross means across it, so the same option acts
// on widths in one and heights in the other.
enum class Axis { horizontal, vertical };
enum class MainAxisAlignment { start, end, center, spaceBetween, spaceAround, spaceEvenly };
// max takes the whole main axis when it is bounded; min shrinks to the children, though not below
// the incoming minimum.
enum class MainAxisSize { min, max };
enum class CrossAxisAlignment { start, center, end, stretch };

class Flex : public RenderWidget {
 public:
  // By default a flex fills its main axis, packs children at the start and centres them across.
  struct Options {
    MainAxisAlignment main_axis_alignment = MainAxisAlignment::start;
    MainAxisSize main_axis_size = MainAxisSize::max;
    CrossAxisAlignment cross_axis_alignment = CrossAxisAlignment::center;
  };
  Flex(Axis axis, std::vector<WidgetPtr> children, Options options, Key key = {})
      : RenderWidget(std::move(key)), axis_(axis), children_(std::move(children)), options_(options) {}

  std::vector<WidgetPtr> children() const override { return children_; }
  Size layout(RenderElement& self, const BoxConstraints& constraints) const override;

 private:
  Axis axis_;
  std::vector<WidgetPtr> children_;
  Options options_;
};

class Row : public Flex {
 public:
  explicit Row(std::vector<WidgetPtr> children, Options options = {}, Key key = {})
      : Flex(Axis::horizontal, std::move(children), options, std::move(key)) {}
};

class Column : public Flex {
 public:
  explicit Column(std::vector<WidgetPtr> children, Options options = {}, Key key = {})
      : Flex(Axis::vertical, std::move(children), options, std::move(key)) {}
};

}  // namespace tk
