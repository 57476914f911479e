// The library half: checks the address, then one method call on the plugin's channel.
#include "plugins/link_opener/library/link_opener.h"

#include <stdexcept>

#include "plugins/link_opener/protocol/link_opener_protocol.h"
#include "toolkit/host/host.h"
#include "toolkit/host/method_channel.h"

namespace tokbell {

namespace {
// Set by registerWith() alone and never cleared here, so one successful registration serves the
// whole process.
bool installed = false;
}  // namespace

void LinkOpener::registerWith() {
  if (!tk::hasHost()) throw std::runtime_error("no engine host is attached to carry its messages");
  installed = true;
}

tk::Future<bool> LinkOpener::openLink(const std::string& url) {
  // Both refusals come back as failed futures, not exceptions, and neither touches the channel.
  if (!installed) return tk::Future<bool>::failed({"LinkOpener is not installed"});
  if (!link_opener::isWebAddress(url)) return tk::Future<bool>::failed({"Not a web address: " + url});
  // A reply that is not a boolean counts as "not opened"; is_boolean() must come first, because
  // get<bool>() throws on other types.
  return tk::MethodChannel(link_opener::kChannel)
      .invoke(link_opener::kOpenLinkMethod, {{link_opener::kUrlArgument, url}})
      .then([](const nlohmann::json& opened) { return opened.is_boolean() && opened.get<bool>(); });
}

}  // namespace tokbell
