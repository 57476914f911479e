// Theme, default text style, messenger and navigator, in that order from the root down.
#include "toolkit/material/material_app.h"

#include "toolkit/material/scaffold_messenger.h"
#include "toolkit/painting/text.h"
#include "toolkit/theme/theme.h"

namespace tk {

WidgetPtr MaterialApp::build(BuildContext&) const {
  TextStyle body = config_.theme.text.bodyMedium;
  body.color = Color{config_.theme.colors.onSurface};
  return make<Theme>(config_.theme,
                     make<DefaultTextStyle>(body, make<ScaffoldMessenger>(make<Navigator>(
                                                      config_.routes, config_.initial_route))));
}

}  // namespace tk
