// The route stack: named pages and modal dialogs, the top one taking all input.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "toolkit/async/future.h"
#include "toolkit/widgets/framework.h"

namespace tk {

using RouteBuilder = std::function<WidgetPtr(BuildContext&)>;
using RouteTable = std::map<std::string, RouteBuilder>;

class Navigator : public StatefulWidget {
 public:
  Navigator(RouteTable routes, std::string initial_route, Key key = {})
      : StatefulWidget(std::move(key)),
        routes_(std::move(routes)),
        initial_route_(std::move(initial_route)) {}
  std::unique_ptr<State> createState() const override;

  const RouteTable& routes() const { return routes_; }
  const std::string& initialRoute() const { return initial_route_; }

  class Controller;
  // The navigator above `context`; asserts when there is none.
  static Controller& of(const BuildContext& context);

 private:
  RouteTable routes_;
  std::string initial_route_;
};

// What a press outside a modal dialog does.
enum class OutsidePress { closes, ignored };

// What screens may do with the navigator.
class Navigator::Controller {
 public:
  virtual ~Controller() = default;
  // Opens the page of the route named exactly `name`; asserts when the table has none.
  virtual void pushNamed(const std::string& name) = 0;
  // Opens a modal dialog; completes when it closes.
  virtual Future<void> pushDialog(WidgetPtr dialog, OutsidePress outside_press) = 0;
  // Closes the top route; the first route is never closed.
  virtual void pop() = 0;
  // Route names from the bottom up; dialogs are listed as "".
  virtual std::vector<std::string> routeNames() const = 0;
};

}  // namespace tk
