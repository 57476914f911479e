// Modal dialogs: a Material 3 alert dialog (title, content, a row of actions) over a scrim.
#pragma once

#include <string>
#include <vector>

#include "toolkit/async/future.h"
#include "toolkit/semantics/semantics.h"
#include "toolkit/widgets/framework.h"

namespace tk {

// To assistive technologies a modal dialog named by its title and described by its content, which a reader
// says as the focus moves into it.
class AlertDialog : public StatelessWidget {
 public:
  AlertDialog(std::string title, std::string content, std::vector<WidgetPtr> actions, Key key = {})
      : StatelessWidget(std::move(key)),
        title_(std::move(title)),
        content_(std::move(content)),
        actions_(std::move(actions)) {}
  WidgetPtr build(BuildContext& context) const override;

 private:
  std::string title_;
  std::string content_;
  std::vector<WidgetPtr> actions_;
};

// Opens `dialog` over the navigator above `context`; a press outside it closes it. Completes when it closes.
Future<void> showDialog(const BuildContext& context, WidgetPtr dialog);

}  // namespace tk
