// The app root: title, theme, locale, route table and initial route, with the messenger and navigator.
#pragma once

#include <string>
#include <vector>

#include "toolkit/material/navigator.h"
#include "toolkit/theme/theme_data.h"
#include "toolkit/widgets/framework.h"

namespace tk {

struct Locale {
  std::string language;
  std::string country;
  bool operator==(const Locale&) const = default;
};

struct AppConfig {
  std::string title;
  ThemeData theme;
  Duration theme_animation_duration{200000};
  std::vector<Locale> supported_locales{{"en", "US"}};
  bool debug_show_banner = false;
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
