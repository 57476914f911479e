// Watches every fake sink in the process: which buffers of which player reached the sink, and when.
//
// Players must use kTappedSink (set TOKBELL_AUDIO_SINK to it). The sink's handoffs come on GStreamer's
// streaming threads, so the record is locked and the main context is woken for whoever waits on it.
#pragma once

#include <gst/gst.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tbtest::audio {

// A real-time fake sink that reports every buffer it renders.
inline constexpr const char* kTappedSink = "fakesink signal-handoffs=true sync=true";

struct RenderedBuffer {
  GstClockTime pts = GST_CLOCK_TIME_NONE;  // position in the sound
  GstClockTime duration = GST_CLOCK_TIME_NONE;
  GstClockTime running_time = GST_CLOCK_TIME_NONE;  // on the pipeline's timeline: unbroken by a gapless loop
  gint64 arrived_us = 0;                            // g_get_monotonic_time() when the sink rendered it
};

class SinkTap {
 public:
  // Needs gst_init() first.
  SinkTap();
  SinkTap(const SinkTap&) = delete;
  SinkTap& operator=(const SinkTap&) = delete;
  ~SinkTap();

  // Buffers rendered while playing, by the player's id (its pipeline's name), in order.
  std::vector<RenderedBuffer> rendered(const std::string& player_id) const;
  std::size_t renderedCount(const std::string& player_id) const;

 private:
  static gboolean handoff_hook_cb(GSignalInvocationHint* hint, guint count, const GValue* values,
                                  gpointer self);
  void record(GstElement* sink, GstBuffer* buffer, GstPad* pad);

  gpointer fake_sink_class_ = nullptr;  // held so the hooked signals stay registered
  guint handoff_signal_ = 0;
  gulong handoff_hook_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<RenderedBuffer>> rendered_;  // guarded by mutex_
};

}  // namespace tbtest::audio
