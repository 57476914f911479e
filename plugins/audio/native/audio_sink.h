// The element a player's sound goes out through: the sink named in TOKBELL_AUDIO_SINK, else the desktop's
// default output with a short buffer, so a knock is heard promptly.
#pragma once

#include <string>

#include "plugins/audio/native/gst_ref.h"

namespace tokbell::audio {

// Names a sink (a gst-launch description, e.g. "fakesink sync=true") to use instead of the default output.
inline constexpr const char* kSinkEnvironmentVariable = "TOKBELL_AUDIO_SINK";

// How much sound an output device holds ahead: about 20 ms instead of GStreamer's 200 ms, in two halves.
inline constexpr gint64 kOutputBufferUs = 20000;
inline constexpr gint64 kOutputPeriodUs = 10000;

struct SinkOrError {
  ElementRef sink;    // set on success
  std::string error;  // set when the sink described in the environment cannot be made
};

// Makes a new sink. The default output falls back to a clock-synchronised fake sink where there is no
// device or no output plugin, so a missing device never fails a player.
SinkOrError makeAudioSink();

}  // namespace tokbell::audio
