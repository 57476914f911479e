// The monitor's own delay: how long after the sink plays a sample the recording receives it. A reference
// tone is played to the same server at a moment known from its sink's clock, and its onset is looked for in
// the recording; onsets measured from a user's action subtract this delay.
#pragma once

#include <glib.h>

#include <optional>

#include "tests/plugins/audio/support/monitor_recording.h"

namespace tbtest::audio {

// The median delay of a few reference tones, in microseconds; nothing when none was heard. Plays through
// the server PULSE_SERVER names; needs gst_init() first.
std::optional<gint64> measureMonitorDelay(const MonitorRecording& monitor);

}  // namespace tbtest::audio
