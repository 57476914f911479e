// Marks a subtree as one control for assistive technologies: its role, name, states and action.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "tokbell_engine/tb_library.h"
#include "toolkit/layout/single_child.h"

namespace tk {

enum class SemanticsRole : int {
  group = TB_SEMANTICS_ROLE_GROUP,
  button = TB_SEMANTICS_ROLE_BUTTON,
  toggleButton = TB_SEMANTICS_ROLE_TOGGLE_BUTTON,
  link = TB_SEMANTICS_ROLE_LINK,
  label = TB_SEMANTICS_ROLE_LABEL,
  heading = TB_SEMANTICS_ROLE_HEADING,
  image = TB_SEMANTICS_ROLE_IMAGE,
  dialog = TB_SEMANTICS_ROLE_DIALOG,
  status = TB_SEMANTICS_ROLE_STATUS,
};

// When a live node's new name is spoken: at once, or once it has stood still a moment, so a name that
// changes in a burst (a count tapped up quickly) is spoken once, as it ends.
enum class Announce { never, atOnce, onceSettled };

// What a node says of itself. Built from a role and a name, the rest set by the calls that follow:
//   SemanticsProperties(SemanticsRole::toggleButton, "Loop").checkedWhen([&] { return on; })
struct SemanticsProperties {
  explicit SemanticsProperties(SemanticsRole of_role = SemanticsRole::group, std::string named = {})
      : role(of_role), name(std::move(named)) {}

  SemanticsProperties& describedBy(std::string text) {
    description = std::move(text);
    return *this;
  }
  // Read at each semantics pass, so a toggle whose look does not change needs no rebuild.
  SemanticsProperties& checkedWhen(std::function<bool()> read) {
    checked = std::move(read);
    return *this;
  }
  SemanticsProperties& asModal() {
    modal = true;
    return *this;
  }
  // Changes of the name are spoken without moving the focus.
  SemanticsProperties& announcingChanges(Announce when = Announce::atOnce) {
    announce = when;
    return *this;
  }
  SemanticsProperties& performing(TbSemanticsAction what) {
    action = what;
    return *this;
  }

  SemanticsRole role;
  // Empty takes the texts below the node, in reading order.
  std::string name;
  std::string description;
  std::function<bool()> checked;
  bool modal = false;
  Announce announce = Announce::never;
  // The tap region below the node performs it; `activate` unless the control is tapped rather than pressed.
  TbSemanticsAction action = TB_SEMANTICS_ACTION_ACTIVATE;
};

class Semantics : public SingleChildRenderWidget {
 public:
  Semantics(SemanticsProperties properties, WidgetPtr child, Key key = {})
      : SingleChildRenderWidget(std::move(child), std::move(key)), properties_(std::move(properties)) {}
  const SemanticsProperties& properties() const { return properties_; }
  std::unique_ptr<Element> createElement(WidgetPtr self) const override;

  // Controls and texts are leaves: what lies below them is part of them (a button's label is its name).
  bool containsNodes() const {
    return properties_.role == SemanticsRole::group || properties_.role == SemanticsRole::dialog;
  }

 private:
  SemanticsProperties properties_;
};

// The element of a Semantics widget: its id names the node for as long as the element lives.
class SemanticsElement : public RenderElement {
 public:
  explicit SemanticsElement(WidgetPtr widget);
  std::uint64_t semanticsId() const { return id_; }
  const Semantics& semantics() const { return static_cast<const Semantics&>(widget()); }

 private:
  std::uint64_t id_;
};

}  // namespace tk
