// The app root: title, theme from the brand colour, one locale, and the two routes.
#include "app/main.h"

#include "app/about.h"
#include "app/brand.h"
#include "app/home/my_home_page.h"
#include "toolkit/material/material_app.h"
#include "toolkit/widgets/binding.h"

namespace tokbell {

void main() {
  auto& binding = tk::WidgetsBinding::ensureInitialized();
  binding.attachRootWidget(tk::make<MyApp>());
}

tk::WidgetPtr MyApp::build(tk::BuildContext&) const {
  tk::AppConfig config;
  config.title = "Tokbell";
  config.theme = tk::ThemeData::light(brandRed);
  config.theme_animation_duration = tk::Duration{200000};
  config.supported_locales = {{"en", "US"}};
  config.debug_show_banner = false;
  config.routes = {
      {kHomeRoute, [](tk::BuildContext&) { return tk::make<MyHomePage>("Tokbell"); }},
      {kAboutRoute, [](tk::BuildContext&) { return tk::make<AboutPage>(); }},
  };
  config.initial_route = kHomeRoute;
  return tk::make<tk::MaterialApp>(std::move(config));
}

}  // namespace tokbell
