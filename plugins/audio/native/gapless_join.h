// Keeps a looping sound's passes back to back on the sink's timeline.
//
// A non-flushing seek starts the next pass where the parser's position stood at the end of the last one. An
// MP3 whose header gives its encoder's delay and padding ends earlier than that position: the decoder drops
// the padding, the parser still counts it, and the sink would play the difference (39 ms for the app's
// chant) as silence at every loop point.
#pragma once

#include <gst/gst.h>

namespace tokbell::audio {

// Watches the decoded sound entering at `pad` and starts each new segment no later than the end of the
// last buffer before it.
void joinSegmentsWithoutGaps(GstPad* pad);

}  // namespace tokbell::audio
