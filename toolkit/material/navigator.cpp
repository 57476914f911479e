// Routes are built once when pushed, so reshuffling the stack never rebuilds the pages in it.
#include "toolkit/material/navigator.h"

#include <cassert>

#include "toolkit/gestures/tap_region.h"
#include "toolkit/layout/align.h"
#include "toolkit/layout/decorated_box.h"
#include "toolkit/layout/stack.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widgets/focus_scope.h"

namespace tk {

namespace {

// Keeps a stack of pages and dialogs and turns it into one layer per entry, the newest last. A
// page's content is built from the route table by name, a dialog's is handed in ready made, and
// both stay in their entry until it is popped. After set-up the stack changes only inside
// setState, so that build runs again over the entries. Callers and the layers' own close callbacks
// both close through pop.
struct RouteEntry {
  std::string name{};  // empty for dialogs
  WidgetPtr content{};
  bool dialog = false;
  OutsidePress outside_press = OutsidePress::ignored;  // of a dialog
  Promise<void> closed{};
  long id = 0;
};

class NavigatorState : public StateOf<Navigator>, public Navigator::Controller {
 public:
  void setUp() override { pushNamedNow(widget().initialRoute()); }

  void pushNamed(const std::string& name) override {
    setState([&] { pushNamedNow(name); });
  }

  Future<void> pushDialog(WidgetPtr dialog, OutsidePress outside_press) override {
    RouteEntry entry{
        .content = std::move(dialog), .dialog = true, .outside_press = outside_press, .id = next_id_++};
    // Taken before the entry is moved into the stack, since the moved-from promise must not be
    // used afterwards.
    Future<void> closed = entry.closed.future();
    setState([&] { stack_.push_back(std::move(entry)); });
    return closed;
  }

  void pop() override {
    if (stack_.size() <= 1) return;
    // The promise is copied out because pop_back destroys the entry; it resolves last, so whoever
    // waits on it finds the route already gone.
    Promise<void> closed = stack_.back().closed;
    setState([&] { stack_.pop_back(); });
    closed.resolve(Unit{});
  }

  std::vector<std::string> routeNames() const override {
    std::vector<std::string> names;
    for (const auto& entry : stack_) names.push_back(entry.name);
    return names;
  }

  WidgetPtr build(BuildContext& context) override {
    const Color scrim = Theme::of(context).scrim;
    std::vector<WidgetPtr> layers;
    for (const auto& entry : stack_) {
      // Keyed by id rather than name: "/" pushed twice gives route-0 and route-1, and a popped id
      // is never given out again.
      const Key key("route-" + std::to_string(entry.id));
      // The address test singles out the bottom entry, so the loop must go by reference.
      const bool closable =
          entry.dialog ? entry.outside_press == OutsidePress::closes : &entry != &stack_.front();
      std::function<void()> close = closable ? std::function<void()>([this] { pop(); }) : nullptr;
      if (!entry.dialog) {
        // A page absorbs every press, so nothing beneath it reacts.
        layers.push_back(
            make<FocusScope>(close, close, make<TapRegion>(TapRegion::Callbacks{}, entry.content), key));
        continue;
      }
      TapRegion::Callbacks barrier;
      barrier.on_tap = close;
      // The barrier lies under the content, whose own empty region takes the presses on the dialog
      // and keeps them from closing it.
      layers.push_back(make<FocusScope>(
          close, nullptr,
          make<Stack>(
              std::vector<WidgetPtr>{make<TapRegion>(barrier, make<ColoredBox>(scrim, nullptr)),
                                     make<Center>(make<TapRegion>(TapRegion::Callbacks{}, entry.content))},
              StackFit::expand),
          key));
    }
    return make<Stack>(std::move(layers), StackFit::expand);
  }

 private:
  void pushNamedNow(const std::string& name) {
    auto found = widget().routes().find(name);
    assert(found != widget().routes().end() && "pushNamed() of a route that is not in the route table");
    stack_.push_back(RouteEntry{.name = name, .content = found->second(context()), .id = next_id_++});
  }

  std::vector<RouteEntry> stack_;
  long next_id_ = 0;
};

}  // namespace

std::unique_ptr<State> Navigator::createState() const {
  return std::make_unique<NavigatorState>();
}

Navigator::Controller& Navigator::of(const BuildContext& context) {
  auto* navigator = findAncestorState<NavigatorState>(context);
  assert(navigator && "Navigator::of() outside a Navigator: put the screen below a MaterialApp");
  return *navigator;
}

}  // namespace tk
