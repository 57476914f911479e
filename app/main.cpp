// The app root: the theme from the brand colour and the two routes.
#include "app/main.h"

#include "app/about.h"
#include "app/brand.h"
#include "app/home/my_home_page.h"
#include "toolkit/binding/widgets_binding.h"
#include "toolkit/material/material_app.h"

namespace tokbell {

void main() {
  // The binding has to exist first, because the root widget is attached through it.
  auto& binding = tk::WidgetsBinding::ensureInitialized();
  binding.attachRootWidget(tk::make<MyApp>());
}

tk::WidgetPtr MyApp::build(tk::BuildContext&) const {
  // Both routes map to builders, so building MyApp makes neither page itself. kHomeRoute is a key
  // of the table as well as the initial route, so the app opens on MyHomePage.
  return tk::make<tk::MaterialApp>(tk::AppConfig{
      .theme = tk::ThemeData::light(brandRed),
      .routes =
          {
              {kHomeRoute, [](tk::BuildContext&) { return tk::make<MyHomePage>(TOKBELL_APP_TITLE); }},
              {kAboutRoute, [](tk::BuildContext&) { return tk::make<AboutPage>(); }},
          },
      .initial_route = kHomeRoute,
  });
}

}  // namespace tokbell
