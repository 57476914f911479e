// An audio player of the native audio plugin, as the app uses it: independent players, one id each.
//
//  - create: the constructor makes the player in the plugin, prompt (low: for short sounds, held decoded)
//  or deeply buffered (high: for long ones);
//  - setSource(path): the sound at "assets/<path>" of the bundle, prepared at once so a resume is quick;
//  - setReleaseMode: play once (the default) or loop;
//  - resume: starts or goes on; an ended play-once sound starts again from its beginning;
//  - stop: ends the sound; a later resume plays it again from the start.
// Every command returns a future that fails when the plugin refuses or is absent; a caller that needs no
// answer reports it with reportFailure().
// Commands reach the plugin in the order they are made.
#pragma once

#include <string>

#include "plugins/audio/audio_protocol.h"
#include "toolkit/async/future.h"
#include "toolkit/host/method_channel.h"

namespace tokbell {

using ReleaseMode = audio_protocol::ReleaseMode;
using PlaybackState = audio_protocol::PlaybackState;
using OutputLatency = audio_protocol::OutputLatency;
using SoundRole = audio_protocol::SoundRole;

class AudioPlayer {
 public:
  // Makes a player with a fresh id in the plugin; created() tells how that went.
  explicit AudioPlayer(OutputLatency latency = OutputLatency::low, SoundRole role = SoundRole::event);
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;
  AudioPlayer(AudioPlayer&& other) noexcept;
  // Assigning over a player and destroying one release the plugin's player it holds, as release() does; a
  // moved-from or released player holds none.
  AudioPlayer& operator=(AudioPlayer&& other) noexcept;
  ~AudioPlayer();

  const std::string& id() const { return id_; }
  tk::Future<void> created() const { return created_; }

  // `asset_path` is relative to the bundle's "assets/" folder, e.g. "music/tokbell.mp3". Completes when the
  // sound is ready to play.
  tk::Future<void> setSource(const std::string& asset_path);
  tk::Future<void> setReleaseMode(ReleaseMode mode);
  tk::Future<void> resume();
  tk::Future<void> stop();
  tk::Future<PlaybackState> state() const;
  // Frees the plugin's player; this object must not be used afterwards.
  tk::Future<void> release();

 private:
  // Releases the player, if any, reporting a failure: nobody is left to hear the answer.
  void releaseHeld();
  tk::Future<void> command(const char* method, nlohmann::json extra = nlohmann::json::object()) const;

  tk::MethodChannel channel_{audio_protocol::kChannel};
  std::string id_;
  tk::Future<void> created_;
};

}  // namespace tokbell
