// The app root: theme, route table and initial route, with the messenger and navigator.
#pragma once

#include <string>

#include "toolkit/material/navigator.h"
#include "toolkit/theme/theme_data.h"
#include "toolkit/widgets/framework.h"

namespace tk {

struct AppConfig {
  ThemeData theme;
  RouteTable routes;
  std::string initial_route = "/";
};

class MaterialApp : public StatelessWidget {
 public:
  explicit MaterialApp(AppConfig config, Key key = {})
      : StatelessWidget(std::move(key)), config_(std::move(config)) {}
  WidgetPtr build(BuildContext& context) const override;
  const AppConfig& config() const { return config_; }

 private:
  AppConfig config_;
};

}  // namespace tk
