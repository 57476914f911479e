// Theme, default text style, tooltip layer, messenger and navigator, in that order from the root down.
#include "toolkit/material/material_app.h"

#include "toolkit/material/scaffold_messenger.h"
#include "toolkit/material/tooltip.h"
#include "toolkit/painting/text.h"
#include "toolkit/theme/theme.h"

namespace tk {

WidgetPtr MaterialApp::build(BuildContext&) const {
  TextStyle body = config_.theme.text.bodyMedium;
  body.color = Color{config_.theme.colors.onSurface};
  TextStyle tip = config_.theme.text.bodySmall;
  tip.color = Color{config_.theme.colors.inverseOnSurface};
  // The tooltip layer sits above the routes, so a tooltip shows over dialogs too.
  return make<Theme>(
      config_.theme,
      make<DefaultTextStyle>(
          body, make<TooltipLayer>(
                    TooltipStyle{Color{config_.theme.colors.inverseSurface}, tip},
                    make<ScaffoldMessenger>(make<Navigator>(config_.routes, config_.initial_route)))));
}

}  // namespace tk
