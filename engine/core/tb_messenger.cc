// Channel routing with delivery always deferred to the UI loop.
#include <map>
#include <string>

#include "engine/core/tb_messenger-private.h"

namespace {

struct ChannelHandler {
  TbMessageHandler handler;       // the plugin's handler
  gpointer user_data;             // passed back to handler
  GDestroyNotify destroy_notify;  // releases user_data
};

// Called for a handler that is replaced or removed and for those still registered at dispose. A
// null destroy_notify means user_data needs no release.
void release_handler(ChannelHandler& entry) {
  if (entry.destroy_notify) entry.destroy_notify(entry.user_data);
}

}  // namespace

struct _TbMessenger {
  GObject parent_instance;

  TbPostFn post;                                    // defers work to the UI loop
  void* poster;                                     // passed back to post
  std::map<std::string, ChannelHandler>* handlers;  // channel name -> handler
};

// Accompanies one message from tb_messenger_send to the channel's handler and back.
// deliver_answer_cb frees it after the sender's callback has run, so a response is good for a
// single answer.
struct _TbMessageResponse {
  TbReplyFn reply;     // the sender's callback
  gpointer user_data;  // passed back to reply
  GBytes* answer;      // set when the answer is posted back
};

G_DEFINE_TYPE(TbMessenger, tb_messenger, G_TYPE_OBJECT)

// Implements GObject::dispose.
static void tb_messenger_dispose(GObject* object) {
  TbMessenger* self = TB_MESSENGER(object);
  // GObject may run dispose more than once. Nulling the table makes a second pass skip it, and
  // deliver_message_cb tests for the same null.
  if (self->handlers) {
    for (auto& [name, entry] : *self->handlers) release_handler(entry);
    delete self->handlers;
    self->handlers = nullptr;
  }
  G_OBJECT_CLASS(tb_messenger_parent_class)->dispose(object);
}

static void tb_messenger_class_init(TbMessengerClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = tb_messenger_dispose;
}

static void tb_messenger_init(TbMessenger* self) {
  // GObject hands out zeroed memory and runs no C++ constructors or destructors, so the map lives
  // behind a pointer that is created here and deleted in dispose.
  self->handlers = new std::map<std::string, ChannelHandler>();
}

TbMessenger* tb_messenger_new(TbPostFn post, void* poster) {
  g_return_val_if_fail(post != nullptr, nullptr);
  TbMessenger* self = TB_MESSENGER(g_object_new(TB_TYPE_MESSENGER, nullptr));
  self->post = post;
  self->poster = poster;
  return self;
}

void tb_messenger_set_message_handler_on_channel(TbMessenger* self, const gchar* channel,
                                                 TbMessageHandler handler, gpointer user_data,
                                                 GDestroyNotify destroy_notify) {
  g_return_if_fail(TB_IS_MESSENGER(self));
  g_return_if_fail(channel != nullptr);
  auto found = self->handlers->find(channel);
  if (found != self->handlers->end()) {
    // Copied out because erase destroys the map's entry. The old user_data is released only once
    // the table no longer refers to it.
    ChannelHandler old = found->second;
    self->handlers->erase(found);
    release_handler(old);
  }
  // A null handler stops after the removal above, leaving the channel unhandled. The erase also
  // matters for a replacement, since emplace would keep an existing entry.
  if (handler) self->handlers->emplace(channel, ChannelHandler{handler, user_data, destroy_notify});
}

namespace {

struct Delivery {
  TbMessenger* messenger;  // a reference, held until delivered
  std::string channel;
  GBytes* message;
  TbMessageResponse* response;
};

// Hands the answer to the sender, as its own task.
void deliver_answer_cb(void* data) {
  auto* response = static_cast<TbMessageResponse*>(data);
  gsize size = 0;
  // With no answer the callback gets a null pointer and size 0.
  const auto* bytes =
      response->answer ? static_cast<const uint8_t*>(g_bytes_get_data(response->answer, &size)) : nullptr;
  // The bytes are borrowed from the answer, which is released right after the call, so a callback
  // that needs them later must copy them.
  response->reply(bytes, size, response->user_data);
  g_clear_pointer(&response->answer, g_bytes_unref);
  g_free(response);
}

// Hands a message to its channel's handler, as its own task.
void deliver_message_cb(void* data) {
  auto* delivery = static_cast<Delivery*>(data);
  TbMessenger* self = delivery->messenger;
  const ChannelHandler* entry = nullptr;
  // The table is looked up at delivery, not at sending: a handler registered in between still
  // receives the message, and one removed in between does not.
  if (self->handlers) {
    auto found = self->handlers->find(delivery->channel);
    if (found != self->handlers->end()) entry = &found->second;
  }
  if (entry) {
    // The response now belongs to the handler, which may answer during this call or keep it for
    // later. The message is only borrowed and needs its own reference to outlast the call.
    entry->handler(self, delivery->message, delivery->response, entry->user_data);
  } else {
    // Nobody handles the channel, so the response goes back with its answer still null. This has
    // to come before the unref below, which may drop the last reference to the messenger.
    self->post(self->poster, deliver_answer_cb, delivery->response);
  }
  g_bytes_unref(delivery->message);
  g_object_unref(self);
  delete delivery;
}

}  // namespace

void tb_messenger_send(TbMessenger* self, const gchar* channel, GBytes* message, TbReplyFn reply,
                       gpointer user_data) {
  g_return_if_fail(TB_IS_MESSENGER(self));
  g_return_if_fail(channel != nullptr && message != nullptr && reply != nullptr);
  // Zeroed memory leaves answer null, which is what the unhandled case relies on.
  auto* response = g_new0(TbMessageResponse, 1);
  response->reply = reply;
  response->user_data = user_data;
  // The delivery owns a copy of the channel name and references to messenger and message, so the
  // caller may release its own as soon as this returns.
  auto* delivery = new Delivery{TB_MESSENGER(g_object_ref(self)), channel, g_bytes_ref(message), response};
  self->post(self->poster, deliver_message_cb, delivery);
}

void tb_messenger_send_response(TbMessenger* self, TbMessageResponse* response, GBytes* reply) {
  g_return_if_fail(TB_IS_MESSENGER(self));
  g_return_if_fail(response != nullptr);
  response->answer = reply ? g_bytes_ref(reply) : nullptr;
  self->post(self->poster, deliver_answer_cb, response);
}
