// The element a player's sound goes out through: the sink named in TOKBELL_AUDIO_SINK, else the sound
// server or the sound card, with a buffer sized to the player's needs.
#pragma once

#include <string>

#include "plugins/audio/audio_protocol.h"
#include "plugins/audio/native/gst_ref.h"

namespace tokbell::audio {

// Names a sink (a gst-launch description, e.g. "fakesink sync=true") to use instead of the default output.
inline constexpr const char* kSinkEnvironmentVariable = "TOKBELL_AUDIO_SINK";

// How much sound an output device holds ahead, and the period it is refilled in. Low: about 20 ms instead
// of GStreamer's 200 ms, so a knock is heard promptly. High: half a second in 100 ms periods, so a long
// looping sound wakes the process ten times a second instead of a hundred.
struct OutputBuffer {
  gint64 buffer_us;
  gint64 period_us;
};
inline constexpr OutputBuffer kLowLatencyBuffer{20000, 10000};
inline constexpr OutputBuffer kHighLatencyBuffer{500000, 100000};
OutputBuffer outputBufferFor(audio_protocol::OutputLatency latency);

struct SinkOrError {
  ElementRef sink;    // set on success
  std::string error;  // set when the sink described in the environment cannot be made
};

// Makes a new sink. The default output is tried by name, the sound server first, then the sound card, and
// falls back to a clock-synchronised fake sink, so a missing device never fails a player. Naming them
// keeps the other output plugins (and their libraries) out of the process, which probing would load.
SinkOrError makeAudioSink(audio_protocol::OutputLatency latency);

}  // namespace tokbell::audio
