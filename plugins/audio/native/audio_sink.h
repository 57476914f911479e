// The element a player's sound goes out through: the sink named in TOKBELL_AUDIO_SINK, else the sound
// server or the sound card, with a buffer sized to the player's needs.
#pragma once

#include <string>

#include "plugins/audio/audio_protocol.h"
#include "plugins/audio/native/gst_ref.h"

namespace tokbell::audio {

// Names a sink (a gst-launch description, e.g. "fakesink sync=true") to use instead of the default output.
inline constexpr const char* kSinkEnvironmentVariable = "TOKBELL_AUDIO_SINK";

// How much sound an output device holds ahead, and the period it is refilled in. Low: about 100 ms in 50 ms
// periods. The sound server starts a stream as soon as its first samples arrive, so the buffer's size does
// not delay a knock, whose decoded samples arrive at once; it only decides how often the process is woken
// while the knock sounds. High: half a second in 100 ms periods, for a long looping sound.
struct OutputBuffer {
  gint64 buffer_us;
  gint64 period_us;
};
inline constexpr OutputBuffer kLowLatencyBuffer{100000, 50000};
inline constexpr OutputBuffer kHighLatencyBuffer{500000, 100000};
OutputBuffer outputBufferFor(audio_protocol::OutputLatency latency);

// What a player asks of its output: how deep a buffer, and what its sound is to the desktop, which shows
// the sound server's streams by application, name and role.
struct OutputRequest {
  audio_protocol::OutputLatency latency = audio_protocol::OutputLatency::low;
  audio_protocol::SoundRole role = audio_protocol::SoundRole::event;
  std::string media_name{};  // the stream's name, e.g. the sound's file name
};

struct SinkOrError {
  ElementRef sink;      // set on success
  std::string error;    // set when the sink described in the environment cannot be made
  bool silent = false;  // no output was found: the sink is the fake one, and nobody hears it
};

// Makes a new sink. The default output is tried by name, the sound server first, then the sound card, and
// falls back to a clock-synchronised fake sink, so a missing device never fails a player. Naming them
// keeps the other output plugins (and their libraries) out of the process, which probing would load.
SinkOrError makeAudioSink(const OutputRequest& request);

}  // namespace tokbell::audio
