// The tone's first sample plays when the sink's clock reaches the pipeline's base time: the sink's clock is
// the server's playing position of a stream opened just before, so that moment is the server's own.
#include "tests/plugins/audio/support/monitor_delay.h"

#include <gst/gst.h>

#include <algorithm>
#include <vector>

#include "tests/support/wait.h"

namespace tbtest::audio {

namespace {

constexpr int kReferences = 5;

// When (g_get_monotonic_time()) the first sample of one reference tone played, if it did.
std::optional<gint64> playReference() {
  GstElement* pipeline = gst_parse_launch(
      "audiotestsrc volume=0.5 num-buffers=5 samplesperbuffer=480 ! audio/x-raw,rate=48000,channels=1 ! "
      "pulsesink",
      nullptr);
  if (!pipeline) return std::nullopt;
  std::optional<gint64> played;
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  if (gst_element_get_state(pipeline, nullptr, nullptr, GST_SECOND * 10) == GST_STATE_CHANGE_SUCCESS) {
    GstClock* clock = gst_pipeline_get_clock(GST_PIPELINE(pipeline));
    const GstClockTime now = gst_clock_get_time(clock);
    const gint64 now_us = g_get_monotonic_time();
    const GstClockTime base = gst_element_get_base_time(pipeline);
    played = now_us - (GstClockTimeDiff(now) - GstClockTimeDiff(base)) / 1000;
    gst_object_unref(clock);
    GstBus* bus = gst_element_get_bus(pipeline);
    if (GstMessage* end = gst_bus_timed_pop_filtered(bus, GST_SECOND * 10, GST_MESSAGE_EOS))
      gst_message_unref(end);
    gst_object_unref(bus);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return played;
}

}  // namespace

std::optional<gint64> measureMonitorDelay(const MonitorRecording& monitor) {
  std::vector<gint64> delays;
  for (int i = 0; i < kReferences; ++i) {
    const gint64 asked = g_get_monotonic_time();
    const std::optional<gint64> played = playReference();
    if (!played) continue;
    // A reference heard long after it was asked for is not this one's onset.
    if (!waitUntil([&] { return monitor.soundAfter(asked).has_value(); })) continue;
    delays.push_back(*monitor.soundAfter(asked) - *played);
    // The next reference starts after this one has fallen silent.
    waitUntil([&] {
      return monitor.silenceAfter(*monitor.soundAfter(asked), std::chrono::milliseconds(50)).has_value();
    });
  }
  if (delays.empty()) return std::nullopt;
  std::sort(delays.begin(), delays.end());
  return delays[delays.size() / 2];
}

}  // namespace tbtest::audio
