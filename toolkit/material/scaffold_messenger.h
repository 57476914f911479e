// Transient messages: one at a time, each shown for a few seconds at the bottom of the visible scaffolds;
// a new one takes the place of the one on screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/loop/ui_loop.h"
#include "toolkit/widgets/framework.h"

namespace tk {

inline constexpr Duration kSnackBarShow{4000000};
inline constexpr Duration kSnackBarTransition{250000};

class ScaffoldMessenger : public StatefulWidget {
 public:
  explicit ScaffoldMessenger(WidgetPtr child, Key key = {})
      : StatefulWidget(std::move(key)), child_(std::move(child)) {}
  std::unique_ptr<State> createState() const override;
  const WidgetPtr& child() const { return child_; }

  // The message on screen now: its text, how far it has come in (0 hidden .. 1 fully shown), and which
  // message it is, so that the same text shown again is still news.
  struct Showing {
    std::string text;
    double presence = 0;
    std::uint64_t serial = 0;
  };

  class Controller {
   public:
    virtual ~Controller() = default;
    // Shows a plain-text message: the one on screen leaves at once with its exit, and this one follows.
    // Of messages given meanwhile, only the last is shown.
    virtual void showSnackBar(const std::string& text) = 0;
    virtual std::optional<Showing> showing() const = 0;
    // Scaffolds register to be rebuilt while a message comes, stays and goes.
    virtual void addListener(State* scaffold, std::function<void()> refresh) = 0;
    virtual void removeListener(State* scaffold) = 0;
  };
  // The messenger above `context`; asserts when there is none.
  static Controller& of(const BuildContext& context);

 private:
  WidgetPtr child_;
};

}  // namespace tk
