// Node ids come from one counter, so an id is never reused for another control during a run.
#include "toolkit/semantics/semantics.h"

namespace tk {

namespace {
std::uint64_t next_semantics_id = 1;
}  // namespace

std::unique_ptr<Element> Semantics::createElement(WidgetPtr self) const {
  return std::make_unique<SemanticsElement>(std::move(self));
}

SemanticsElement::SemanticsElement(WidgetPtr widget)
    : RenderElement(std::move(widget)), id_(next_semantics_id++) {}

}  // namespace tk
