// The native audio plugin on the real GLib main loop, as the shell registers it, with calls made the way
// the library half makes them. Its waits are the tests' own (spinUntil), so a fault fails instead of hanging.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/codec/method_codec.h"
#include "engine/testing/tb_host_testing.h"

namespace tbtest::audio {

class AudioRig {
 public:
  // Registers the plugin with `asset_dir` as its bundle folder; `sink` (if any) becomes TOKBELL_AUDIO_SINK
  // for the rig's life, so every player this rig sets up uses it.
  AudioRig(const std::filesystem::path& asset_dir, std::optional<std::string> sink);
  AudioRig(const AudioRig&) = delete;
  AudioRig& operator=(const AudioRig&) = delete;
  // Removes the plugin (releasing its players) and runs the loop until every answer has come back.
  ~AudioRig();

  TbMessenger* messenger() const { return messenger_; }

  // Sends raw bytes on the audio channel; `answered` runs with the reply (ok false on an error reply).
  void sendBytes(const std::string& bytes, std::function<void(const tb::codec::Reply&)> answered);
  // Sends a call and runs the loop until its reply, or nothing once the wait limit has passed.
  std::optional<tb::codec::Reply> call(const std::string& method, nlohmann::json args);
  // The same for a call on one player; `extra` adds arguments.
  std::optional<tb::codec::Reply> callPlayer(const std::string& method, const std::string& player_id,
                                             nlohmann::json extra = nlohmann::json::object());
  // The "state" the plugin reports for the player ("" when it does not answer).
  std::string stateOf(const std::string& player_id);
  // Asks for the state each time the loop wakes until it is `state`; false when the wait limit passed first.
  bool waitForState(const std::string& player_id, const std::string& state);
  // Answers still to come.
  int outstanding() const { return *outstanding_; }

 private:
  TbMessenger* messenger_ = nullptr;
  std::optional<std::string> saved_sink_;  // TOKBELL_AUDIO_SINK before the rig changed it
  bool changed_sink_ = false;
  std::shared_ptr<int> outstanding_ = std::make_shared<int>(0);
};

}  // namespace tbtest::audio
