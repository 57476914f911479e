// Transient messages: queued, each shown for a few seconds at the bottom of the visible scaffolds.
#pragma once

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

  // The message on screen now: its text and how far it has come in (0 hidden .. 1 fully shown).
  struct Showing {
    std::string text;
    double presence = 0;
  };

  class Controller {
   public:
    virtual ~Controller() = default;
    // Queues a plain-text message; it shows once the ones before it are gone.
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
