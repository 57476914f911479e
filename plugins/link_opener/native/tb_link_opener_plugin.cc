// The native half: decodes the call, refuses what is not a web address, launches the default handler.
#include "plugins/link_opener/native/tb_link_opener_plugin.h"

#include <gio/gio.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/codec/channel_reply.h"
#include "plugins/link_opener/protocol/link_opener_protocol.h"

namespace {

// A launch under way: what is needed to answer once GIO reports back.
struct LaunchRequest {
  LaunchRequest(TbMessenger* on, TbMessageResponse* answer, std::string opened)
      : messenger(TB_MESSENGER(g_object_ref(on))), response(answer), address(std::move(opened)) {}
  ~LaunchRequest() { g_object_unref(messenger); }
  LaunchRequest(const LaunchRequest&) = delete;
  LaunchRequest& operator=(const LaunchRequest&) = delete;

  TbMessenger* messenger;       // (owned) the messenger the call came on
  TbMessageResponse* response;  // (owned) answered exactly once
  std::string address;
};

// Completion of g_app_info_launch_default_for_uri_async(): answers whether the handler was launched. The
// answer carries no reason, so a failed launch says why on standard error.
void launch_finished_cb(GObject*, GAsyncResult* result, gpointer user_data) {
  const std::unique_ptr<LaunchRequest> request(static_cast<LaunchRequest*>(user_data));
  g_autoptr(GError) error = nullptr;
  const gboolean opened = g_app_info_launch_default_for_uri_finish(result, &error);
  if (!opened) g_printerr("tokbell: cannot open %s: %s\n", request->address.c_str(), error->message);
  tb::fenced("answer a link's launch",
             [&] { tb::codec::sendSuccess(request->messenger, request->response, opened ? true : false); });
}

// Carries out one call; every path answers `response` once, now or when GIO has launched the handler.
void open_link(TbMessenger* messenger, GBytes* message, TbMessageResponse* response) {
  const auto call = tb::codec::takeCall(messenger, message, response, "malformed call");
  if (!call) return;
  if (call->method != tokbell::link_opener::kOpenLinkMethod)
    return tb::codec::sendError(messenger, response, "unknown method " + call->method);

  const nlohmann::json& args = call->args;
  const auto url = args.is_object() ? args.find(tokbell::link_opener::kUrlArgument) : args.end();
  if (url == args.end() || !url->is_string())
    return tb::codec::sendError(messenger, response, "openLink needs a \"url\" text argument");
  const std::string address = url->get<std::string>();
  if (!tokbell::link_opener::isWebAddress(address))
    return tb::codec::sendError(messenger, response, "Not a web address: " + address);

  auto request = std::make_unique<LaunchRequest>(messenger, response, address);
  g_app_info_launch_default_for_uri_async(address.c_str(), nullptr, nullptr, launch_finished_cb,
                                          request.get());
  // GIO calls back only from the loop, later: from here on the callback owns the request and answers.
  static_cast<void>(request.release());
  tb::codec::answerLater(response);
}

// Handler for the channel's messages.
void link_opener_message_cb(TbMessenger* messenger, GBytes* message, TbMessageResponse* response, gpointer) {
  tb::codec::fencedHandler("answer a link call", messenger, response,
                           [&] { open_link(messenger, message, response); });
}

}  // namespace

void tb_link_opener_plugin_register_with_registrar(TbPluginRegistrar* registrar) {
  g_return_if_fail(TB_IS_PLUGIN_REGISTRAR(registrar));
  tb_messenger_set_message_handler_on_channel(tb_plugin_registrar_get_messenger(registrar),
                                              tokbell::link_opener::kChannel, link_opener_message_cb, nullptr,
                                              nullptr);
}
