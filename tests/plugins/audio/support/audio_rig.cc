// Posted tasks become idle sources of the default main context, as in the engine's GLib loop.
#include "tests/plugins/audio/support/audio_rig.h"

#include <glib.h>

#include <cstdlib>

#include "plugins/audio/audio_protocol.h"
#include "plugins/audio/native/audio_sink.h"
#include "plugins/audio/native/tb_audio_plugin.h"
#include "tests/support/wait.h"

namespace tbtest::audio {

namespace {

struct PostedTask {
  TbTaskFn fn;
  void* data;
};

// Runs one posted task.
gboolean run_posted_task_cb(gpointer data) {
  auto* task = static_cast<PostedTask*>(data);
  task->fn(task->data);
  return G_SOURCE_REMOVE;
}

void free_posted_task_cb(gpointer data) {
  delete static_cast<PostedTask*>(data);
}

void post_on_main_context(void*, TbTaskFn fn, void* data) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_task_cb, new PostedTask{fn, data}, free_posted_task_cb);
}

struct PendingReply {
  std::function<void(const tb::codec::Reply&)> answered;
  std::shared_ptr<int> outstanding;
};

// Hands a reply to the waiting caller.
void reply_arrived_cb(const uint8_t* bytes, size_t size, void* data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  --*pending->outstanding;
  tb::codec::Reply reply{false, {}, "no plugin answers the audio channel"};
  if (bytes) {
    auto decoded = tb::codec::decodeReply(std::string_view(reinterpret_cast<const char*>(bytes), size));
    reply = decoded ? *decoded : tb::codec::Reply{false, {}, "malformed reply"};
  }
  if (pending->answered) pending->answered(reply);
}

}  // namespace

AudioRig::AudioRig(const std::filesystem::path& asset_dir, std::optional<std::string> sink) {
  if (sink) {
    if (const char* before = std::getenv(tokbell::audio::kSinkEnvironmentVariable)) saved_sink_ = before;
    g_setenv(tokbell::audio::kSinkEnvironmentVariable, sink->c_str(), TRUE);
    changed_sink_ = true;
  }
  messenger_ = tb_testing_messenger_new(post_on_main_context, nullptr);
  TbPluginRegistrar* registrar =
      tb_testing_plugin_registrar_new("TbAudioPlugin", messenger_, asset_dir.c_str());
  tb_audio_plugin_register_with_registrar(registrar);
  g_object_unref(registrar);
}

AudioRig::~AudioRig() {
  tb_messenger_set_message_handler_on_channel(messenger_, tokbell::audio_protocol::kChannel, nullptr, nullptr,
                                              nullptr);
  spinUntil([this] { return *outstanding_ == 0; });
  // Releases the deliveries still queued (each holds the messenger), without waiting for anything new.
  for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  g_clear_object(&messenger_);
  if (changed_sink_) {
    if (saved_sink_)
      g_setenv(tokbell::audio::kSinkEnvironmentVariable, saved_sink_->c_str(), TRUE);
    else
      g_unsetenv(tokbell::audio::kSinkEnvironmentVariable);
  }
}

void AudioRig::sendBytes(const std::string& bytes, std::function<void(const tb::codec::Reply&)> answered) {
  ++*outstanding_;
  g_autoptr(GBytes) message = g_bytes_new(bytes.data(), bytes.size());
  tb_testing_messenger_send(messenger_, tokbell::audio_protocol::kChannel, message, reply_arrived_cb,
                            new PendingReply{std::move(answered), outstanding_});
}

std::optional<tb::codec::Reply> AudioRig::call(const std::string& method, nlohmann::json args) {
  // Shared with the reply callback, which may outlive this call when the limit passes first.
  auto reply = std::make_shared<std::optional<tb::codec::Reply>>();
  sendBytes(tb::codec::encodeCall({method, std::move(args)}),
            [reply](const tb::codec::Reply& answer) { *reply = answer; });
  spinUntil([&] { return reply->has_value(); });
  return *reply;
}

std::optional<tb::codec::Reply> AudioRig::callPlayer(const std::string& method, const std::string& player_id,
                                                     nlohmann::json extra) {
  extra[tokbell::audio_protocol::key::kPlayerId] = player_id;
  return call(method, std::move(extra));
}

std::string AudioRig::stateOf(const std::string& player_id) {
  auto reply = callPlayer(tokbell::audio_protocol::method::kGetState, player_id);
  if (!reply || !reply->ok || !reply->result.is_object()) return "";
  return reply->result.value(tokbell::audio_protocol::key::kState, "");
}

bool AudioRig::waitForState(const std::string& player_id, const std::string& state) {
  // Each question is a round trip through the loop, and the loop sleeps between two of them until something
  // happens (or its periodic wake-up), so this does not ask in a tight loop.
  return spinUntil([&] { return stateOf(player_id) == state; });
}

}  // namespace tbtest::audio
