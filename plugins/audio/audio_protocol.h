// The audio channel's messages, shared by the library half and the native plugin.
//
// Every call carries the player's id under "playerId"; every call is answered, with null on success or an
// error text. Calls on one player are carried out in the order they were sent.
//   create          {playerId, latency?: low|high,  a new, silent player; low (the default) sounds promptly
//                    role?: event|music}            and holds its sound decoded in memory (for short sounds),
//                                                   high buffers deeply and wakes the process rarely; the
//                                                   role (event by default) tells the sound server what it
//                                                   plays
//   setSource       {playerId, path}                the sound at "assets/<path>" of the bundle; answered once
//   it
//                                                   is ready to play (prerolled) or has failed
//   setReleaseMode  {playerId, mode: once|loop}     what happens at the end of the sound
//   resume          {playerId}                      starts or goes on; an ended play-once sound starts over
//   stop            {playerId}                      ends the sound; a later resume plays it from the start
//   getState        {playerId}                      answers {state, mode, error}
//   dispose         {playerId}                      releases the player
#pragma once

#include <optional>
#include <string_view>

namespace tokbell::audio_protocol {

inline constexpr const char* kChannel = "tokbell/audio";

namespace method {
inline constexpr const char* kCreate = "create";
inline constexpr const char* kSetSource = "setSource";
inline constexpr const char* kSetReleaseMode = "setReleaseMode";
inline constexpr const char* kResume = "resume";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kGetState = "getState";
inline constexpr const char* kDispose = "dispose";
}  // namespace method

namespace key {
inline constexpr const char* kPlayerId = "playerId";
inline constexpr const char* kPath = "path";
inline constexpr const char* kMode = "mode";
inline constexpr const char* kLatency = "latency";
inline constexpr const char* kRole = "role";
inline constexpr const char* kState = "state";
inline constexpr const char* kError = "error";
}  // namespace key

// The folder of the bundle that sound paths are relative to.
inline constexpr const char* kAssetFolder = "assets";

// What happens when a sound reaches its end.
enum class ReleaseMode { once, loop };

inline constexpr const char* toText(ReleaseMode mode) {
  return mode == ReleaseMode::loop ? "loop" : "once";
}

inline std::optional<ReleaseMode> releaseModeFromText(std::string_view text) {
  if (text == "once") return ReleaseMode::once;
  if (text == "loop") return ReleaseMode::loop;
  return std::nullopt;
}

// How a player plays: low holds its (short) sound decoded for a prompt, cheap start; high decodes as it plays
// and fills its output far ahead, for long sounds that need no prompt start.
enum class OutputLatency { low, high };

inline constexpr const char* toText(OutputLatency latency) {
  return latency == OutputLatency::high ? "high" : "low";
}

inline std::optional<OutputLatency> outputLatencyFromText(std::string_view text) {
  if (text == "low") return OutputLatency::low;
  if (text == "high") return OutputLatency::high;
  return std::nullopt;
}

// What a player's sound is to the desktop: a short sound for an event, or music. The sound server shows it
// and may treat the two differently (mixing, ducking, volume).
enum class SoundRole { event, music };

inline constexpr const char* toText(SoundRole role) {
  return role == SoundRole::music ? "music" : "event";
}

inline std::optional<SoundRole> soundRoleFromText(std::string_view text) {
  if (text == "event") return SoundRole::event;
  if (text == "music") return SoundRole::music;
  return std::nullopt;
}

// Where a player stands, as getState reports it.
enum class PlaybackState {
  empty,      // no sound set
  loading,    // the sound is being prepared and nobody asked it to play yet
  stopped,    // ready, not playing: never started, or stopped
  playing,    // asked to play (it starts as soon as the sound is ready)
  completed,  // a play-once sound reached its end
  failed,     // the sound could not be loaded or played; "error" says why
};

inline constexpr const char* toText(PlaybackState state) {
  switch (state) {
    case PlaybackState::empty:
      return "empty";
    case PlaybackState::loading:
      return "loading";
    case PlaybackState::stopped:
      return "stopped";
    case PlaybackState::playing:
      return "playing";
    case PlaybackState::completed:
      return "completed";
    case PlaybackState::failed:
      return "failed";
  }
  return "failed";
}

inline std::optional<PlaybackState> playbackStateFromText(std::string_view text) {
  for (auto state : {PlaybackState::empty, PlaybackState::loading, PlaybackState::stopped,
                     PlaybackState::playing, PlaybackState::completed, PlaybackState::failed}) {
    if (text == toText(state)) return state;
  }
  return std::nullopt;
}

}  // namespace tokbell::audio_protocol
