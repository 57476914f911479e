// The channel handler: decodes each call, finds its player and answers every call exactly once. A player's
// command runs on the player's thread; its answer comes back here, where the messenger is used.
#include "plugins/audio/native/tb_audio_plugin.h"

#include <gst/gst.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/codec/channel_reply.h"
#include "plugins/audio/audio_protocol.h"
#include "plugins/audio/native/main_queue.h"
#include "plugins/audio/native/native_player.h"
#include "plugins/audio/native/player_thread.h"
#include "plugins/audio/native/sound_path.h"

namespace {

namespace protocol = tokbell::audio_protocol;
using nlohmann::json;
using tokbell::audio::MainQueue;
using tokbell::audio::NativePlayer;
using tokbell::audio::Outcome;
using tokbell::audio::PlayerThread;

struct AudioPlugin {
  TbMessenger* messenger = nullptr;            // (transfer none) owns this plugin through the channel handler
  std::filesystem::path asset_dir;             // the bundle folder holding "assets/"
  bool started = false;                        // GStreamer was initialised, at the first call
  std::string startup_failure;                 // why GStreamer could not start; every call fails with it
  tokbell::audio::ClipCache clips;             // outlives the players, which hold their clips
  tokbell::audio::OutputReport output_report;  // one line per outage of the output, for all players
  std::shared_ptr<MainQueue> answers = MainQueue::create();      // from the players' threads
  std::map<std::string, std::unique_ptr<PlayerThread>> players;  // by player id

  AudioPlugin() = default;
  AudioPlugin(const AudioPlugin&) = delete;
  AudioPlugin& operator=(const AudioPlugin&) = delete;
  // The players go first, each answering what it still owes; those answers are sent before the plugin is
  // gone.
  ~AudioPlugin() {
    players.clear();
    answers->drain();
  }
};

// Answers with null on success, or with the failure's reason.
void send_outcome(TbMessenger* messenger, TbMessageResponse* response, const Outcome& outcome) {
  if (outcome.ok()) return tb::codec::sendSuccess(messenger, response, nullptr);
  tb::codec::sendError(messenger, response, outcome.error);
}

// The text argument `key`, or null when it is absent or not text.
const std::string* string_arg(const json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto found = args.find(key);
  return found != args.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

// The getState answer: {state, mode, error (when failed)}.
json state_of(const NativePlayer& player) {
  json state{{protocol::key::kState, protocol::toText(player.state())},
             {protocol::key::kMode, protocol::toText(player.releaseMode())}};
  if (!player.failure().empty()) state[protocol::key::kError] = player.failure();
  return state;
}

// Carries out one call on `plugin`; every path answers `response` once, now or (setSource) later.
void handle_call(AudioPlugin& plugin, const tb::codec::MethodCall& call, TbMessageResponse* response) {
  TbMessenger* messenger = plugin.messenger;
  auto fail = [&](const std::string& why) { send_outcome(messenger, response, Outcome::failure(why)); };
  // Initialised at the first call rather than at registration: after a plugin update GStreamer rebuilds its
  // registry (a fifth of a second), which must not hold up the window's first frame.
  if (!plugin.started) {
    plugin.started = true;
    g_autoptr(GError) error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error))
      plugin.startup_failure =
          std::string("GStreamer cannot start: ") + (error ? error->message : "unknown error");
  }
  if (!plugin.startup_failure.empty()) return fail(plugin.startup_failure);

  const std::string* id = string_arg(call.args, protocol::key::kPlayerId);
  if (!id || id->empty()) return fail("the audio call " + call.method + " names no player");
  if (call.method == protocol::method::kCreate) {
    if (plugin.players.count(*id)) return fail("the audio player " + *id + " exists already");
    const std::string* text = string_arg(call.args, protocol::key::kLatency);
    auto latency = text ? protocol::outputLatencyFromText(*text) : protocol::OutputLatency::low;
    if (!latency) return fail("create takes a latency of low or high");
    const std::string* role_text = string_arg(call.args, protocol::key::kRole);
    auto role = role_text ? protocol::soundRoleFromText(*role_text) : protocol::SoundRole::event;
    if (!role) return fail("create takes a role of event or music");
    // A play that opened the output tells the others: a looping sound an outage cut off comes back with
    // the next sound the user starts, once the server is back.
    auto opened = [answers = plugin.answers, &plugin] {
      answers->post([&plugin] {
        for (auto& entry : plugin.players)
          entry.second->post([](NativePlayer& other) { other.retryOutput(); });
      });
    };
    plugin.players.emplace(*id, std::make_unique<PlayerThread>(*id, [&plugin, id = *id, latency, role,
                                                                     opened] {
      return std::make_unique<NativePlayer>(id, *latency, *role, plugin.clips, plugin.output_report, opened);
    }));
    return send_outcome(messenger, response, Outcome::success());
  }
  auto found = plugin.players.find(*id);
  if (found == plugin.players.end()) return fail("no audio player " + *id);
  PlayerThread& player = *found->second;
  // Runs `command` on the player's thread and answers with what it gives; the answer is the thread's to
  // give, not the fence's here.
  auto answer_with = [&](std::function<json(NativePlayer&, Outcome&)> command) {
    tb::codec::answerLater(response);
    player.post(
        [command = std::move(command), answers = plugin.answers, messenger, response](NativePlayer& native) {
          Outcome outcome;
          json result;
          const bool ran = tb::fenced(
              "carry out an audio call",
              [&] {
                result = command(native, outcome);
                return true;
              },
              false);
          if (!ran) outcome = Outcome::failure("cannot carry out the audio call");
          answers->post([messenger, response, outcome = std::move(outcome), result = std::move(result)] {
            if (outcome.ok()) return tb::codec::sendSuccess(messenger, response, result);
            tb::codec::sendError(messenger, response, outcome.error);
          });
        });
  };
  auto answer_outcome = [&](std::function<Outcome(NativePlayer&)> command) {
    answer_with([command = std::move(command)](NativePlayer& native, Outcome& outcome) {
      outcome = command(native);
      return json();
    });
  };

  if (call.method == protocol::method::kSetSource) {
    const std::string* path = string_arg(call.args, protocol::key::kPath);
    if (!path) return fail("setSource needs a path");
    auto file = tokbell::audio::resolveSoundPath(plugin.asset_dir, *path);
    if (!file) return fail("the sound path \"" + *path + "\" leaves the asset bundle");
    // The player's thread answers once the sound is ready or has failed, so the fence here does not.
    tb::codec::answerLater(response);
    player.post([file = *file, answers = plugin.answers, messenger, response](NativePlayer& native) {
      native.setSource(file, [answers, messenger, response](const Outcome& outcome) {
        answers->post([messenger, response, outcome] { send_outcome(messenger, response, outcome); });
      });
    });
    return;
  }
  if (call.method == protocol::method::kSetReleaseMode) {
    const std::string* text = string_arg(call.args, protocol::key::kMode);
    auto mode = text ? protocol::releaseModeFromText(*text) : std::nullopt;
    if (!mode) return fail("setReleaseMode needs a mode: once or loop");
    return answer_outcome([mode = *mode](NativePlayer& native) { return native.setReleaseMode(mode); });
  }
  if (call.method == protocol::method::kResume) {
    answer_outcome([](NativePlayer& native) { return native.resume(); });
    // A start is when the user expects sound: a looping sound that lost the output tries it again then.
    for (auto& entry : plugin.players) {
      if (entry.second.get() != &player)
        entry.second->post([](NativePlayer& native) { native.retryOutput(); });
    }
    return;
  }
  if (call.method == protocol::method::kStop)
    return answer_outcome([](NativePlayer& native) { return native.stop(); });
  if (call.method == protocol::method::kGetState)
    return answer_with([](NativePlayer& native, Outcome&) { return state_of(native); });
  if (call.method == protocol::method::kDispose) {
    plugin.players.erase(found);  // the player answers a pending setSource on its way out
    plugin.answers->drain();
    return send_outcome(messenger, response, Outcome::success());
  }
  fail("unknown audio method " + call.method);
}

// Handler of the channel "tokbell/audio".
void audio_message_cb(TbMessenger* messenger, GBytes* message, TbMessageResponse* response,
                      gpointer user_data) {
  tb::codec::fencedHandler("answer an audio call", messenger, response, [&] {
    auto* plugin = static_cast<AudioPlugin*>(user_data);
    auto call = tb::codec::takeCall(messenger, message, response, "malformed audio call");
    if (!call) return;
    handle_call(*plugin, *call, response);
  });
}

// Releases the plugin when its handler is removed or the messenger goes away.
void audio_plugin_free_cb(gpointer user_data) {
  delete static_cast<AudioPlugin*>(user_data);
}

}  // namespace

void tb_audio_plugin_register_with_registrar(TbPluginRegistrar* registrar) {
  g_return_if_fail(TB_IS_PLUGIN_REGISTRAR(registrar));
  auto plugin = std::make_unique<AudioPlugin>();
  plugin->messenger = tb_plugin_registrar_get_messenger(registrar);
  const gchar* asset_dir = tb_plugin_registrar_get_asset_dir(registrar);
  if (asset_dir) plugin->asset_dir = asset_dir;
  TbMessenger* messenger = plugin->messenger;
  tb_messenger_set_message_handler_on_channel(messenger, protocol::kChannel, audio_message_cb,
                                              plugin.release(), audio_plugin_free_cb);
}
