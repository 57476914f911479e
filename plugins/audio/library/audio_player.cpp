// Each command is one call on the audio channel, naming the player by its id.
#include "plugins/audio/library/audio_player.h"

#include <cassert>
#include <cstdint>
#include <utility>

namespace tokbell {

namespace protocol = audio_protocol;

namespace {

// Counting starts at "player-1", so an id is never empty and an empty id_ can stand for "holds no
// player".
std::string freshPlayerId() {
  static std::uint64_t made = 0;  // one thread, so a plain counter keeps ids unique
  return "player-" + std::to_string(++made);
}

}  // namespace

// The initialiser of created_ already sends a command, which needs channel_ and id_. The class
// declares those two first, so they are ready by then; moving created_ above them would break
// this.
AudioPlayer::AudioPlayer(OutputLatency latency, SoundRole role)
    : id_(freshPlayerId()),
      created_(command(protocol::method::kCreate, {{protocol::key::kLatency, protocol::toText(latency)},
                                                   {protocol::key::kRole, protocol::toText(role)}})) {}

// std::exchange leaves the other id empty for certain, so the other object's destructor releases
// nothing. The channel is not moved: each player makes its own under the same name.
AudioPlayer::AudioPlayer(AudioPlayer&& other) noexcept
    : id_(std::exchange(other.id_, {})), created_(std::move(other.created_)) {}

AudioPlayer& AudioPlayer::operator=(AudioPlayer&& other) noexcept {
  // Without this check, assigning a player to itself would dispose of the very player it is meant
  // to keep.
  if (this == &other) return *this;
  releaseHeld();
  id_ = std::exchange(other.id_, {});
  created_ = std::move(other.created_);
  return *this;
}

AudioPlayer::~AudioPlayer() {
  releaseHeld();
}

// The text is built first because release() clears id_.
void AudioPlayer::releaseHeld() {
  if (id_.empty()) return;
  std::string what = "release the audio player " + id_;
  release().reportFailure(std::move(what));
}

tk::Future<void> AudioPlayer::setSource(const std::string& asset_path) {
  return command(protocol::method::kSetSource, {{protocol::key::kPath, asset_path}});
}

tk::Future<void> AudioPlayer::setReleaseMode(ReleaseMode mode) {
  return command(protocol::method::kSetReleaseMode, {{protocol::key::kMode, protocol::toText(mode)}});
}

tk::Future<void> AudioPlayer::resume() {
  return command(protocol::method::kResume);
}

tk::Future<void> AudioPlayer::stop() {
  return command(protocol::method::kStop);
}

tk::Future<PlaybackState> AudioPlayer::state() const {
  assert(!id_.empty() && "AudioPlayer used after it was moved from");
  return channel_.invoke(protocol::method::kGetState, {{protocol::key::kPlayerId, id_}})
      .then([](const nlohmann::json& answer) {
        // The key is checked before it is read, since indexing a const JSON object with a missing
        // key is undefined. The pointer refers into the answer, so it is used only inside this
        // callback.
        const auto* text = answer.is_object() && answer.contains(protocol::key::kState) &&
                                   answer[protocol::key::kState].is_string()
                               ? answer[protocol::key::kState].get_ptr<const std::string*>()
                               : nullptr;
        auto state = text ? protocol::playbackStateFromText(*text) : std::nullopt;
        if (!state)
          return tk::Future<PlaybackState>::failed(tk::Error{"malformed audio state " + answer.dump()});
        return tk::Future<PlaybackState>::ready(*state);
      });
}

// The command has copied the id into its arguments before it is cleared. From then on the
// destructor has nothing to release, and a further command trips the assertion in a debug build.
tk::Future<void> AudioPlayer::release() {
  tk::Future<void> released = command(protocol::method::kDispose);
  id_.clear();
  return released;
}

tk::Future<void> AudioPlayer::command(const char* method, nlohmann::json extra) const {
  assert(!id_.empty() && "AudioPlayer used after it was moved from");
  extra[protocol::key::kPlayerId] = id_;
  return channel_.invoke(method, std::move(extra)).then([](const nlohmann::json&) {});
}

}  // namespace tokbell
