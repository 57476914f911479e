// The samples are cut into milliseconds as they arrive; each keeps only its loudest sample.
#include "tests/plugins/audio/support/monitor_recording.h"

#include <algorithm>
#include <cstdlib>

namespace tbtest::audio {

namespace {

constexpr int kRate = 48000;
// Divides without remainder, 48 samples; at a rate that is no multiple of 1000 each cut would be
// shorter than a millisecond.
constexpr std::size_t kPerMillisecond = kRate / 1000;

}  // namespace

MonitorRecording::MonitorRecording(const std::string& monitor) {
  // A short source buffer, so samples come in close to when the server hands them over.
  const std::string description = "pulsesrc device=" + monitor +
                                  " buffer-time=20000 latency-time=2000 ! audio/x-raw,format=S16LE,"
                                  "channels=1,rate=" +
                                  std::to_string(kRate) + " ! appsink name=out sync=false";
  pipeline_ = gst_parse_launch(description.c_str(), nullptr);
  // Without a pipeline the recording just stays empty, and the queries answer accordingly.
  if (!pipeline_) return;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = new_sample_cb;
  // Set before PLAYING, so the first sample already finds the callback. It holds a bare `this`,
  // which the destructor must outlast.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
  gst_object_unref(sink);
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
}

MonitorRecording::~MonitorRecording() {
  if (!pipeline_) return;
  // Reaching NULL ends the streaming thread, so no callback can touch the mutex or the vectors
  // once they are destroyed.
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  gst_object_unref(pipeline_);
}

GstFlowReturn MonitorRecording::new_sample_cb(GstAppSink* sink, gpointer self) {
  // Read before pulling and mapping, so that work does not count as delay.
  const gint64 arrived = g_get_monotonic_time();
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_FLUSHING;
  GstMapInfo map;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    static_cast<MonitorRecording*>(self)->record(reinterpret_cast<const gint16*>(map.data),
                                                 map.size / sizeof(gint16), arrived);
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

void MonitorRecording::record(const gint16* samples, std::size_t count, gint64 arrived_us) {
  std::lock_guard lock(mutex_);
  // The buffer arrived when its last sample was recorded; earlier samples came before it at the rate.
  const gint64 first_us = arrived_us - gint64(count + partial_.size()) * 1000000 / kRate;
  // With 40 samples left over and 100 new ones, the first of the 140 lies 2916 us before the
  // arrival; two milliseconds (96 samples) are cut and 44 wait for the next buffer.
  partial_.insert(partial_.end(), samples, samples + count);
  std::size_t used = 0;
  for (; partial_.size() - used >= kPerMillisecond; used += kPerMillisecond) {
    // An int, because the magnitude of -32768 does not fit a gint16.
    int peak = 0;
    for (std::size_t i = used; i < used + kPerMillisecond; ++i)
      peak = std::max(peak, std::abs(int(partial_[i])));
    recorded_.push_back({first_us + gint64(used) * 1000000 / kRate, peak});
  }
  partial_.erase(partial_.begin(), partial_.begin() + std::ptrdiff_t(used));
}

gint64 MonitorRecording::recordedUntil() const {
  std::lock_guard lock(mutex_);
  return recorded_.empty() ? 0 : recorded_.back().start_us + 1000;
}

std::optional<gint64> MonitorRecording::soundAfter(gint64 from_us) const {
  std::lock_guard lock(mutex_);
  for (const auto& ms : recorded_) {
    // A millisecond already under way at `from_us` is skipped, even if it is loud.
    if (ms.start_us >= from_us && ms.peak >= kSoundThreshold) return ms.start_us;
  }
  return std::nullopt;
}

std::optional<gint64> MonitorRecording::silenceAfter(gint64 from_us, std::chrono::milliseconds length) const {
  std::lock_guard lock(mutex_);
  std::optional<gint64> since;
  for (const auto& ms : recorded_) {
    if (ms.start_us < from_us) continue;
    if (ms.peak >= kSoundThreshold) {
      since.reset();
      continue;
    }
    if (!since) since = ms.start_us;
    // Measured on the clock, not by counting entries: for 50 ms from 10000, the entry starting at
    // 59000 ends at 60000 and completes the run, and 10000 is returned.
    if (ms.start_us + 1000 - *since >= length.count() * 1000) return since;
  }
  return std::nullopt;
}

std::vector<gint64> MonitorRecording::onsets(gint64 from_us, gint64 until_us,
                                             std::chrono::milliseconds quiet) const {
  std::lock_guard lock(mutex_);
  std::vector<gint64> found;
  gint64 silent_ms = quiet.count();  // the recording's start counts as a silence before it
  for (const auto& ms : recorded_) {
    if (ms.start_us < from_us || ms.start_us >= until_us) continue;
    if (ms.peak < kSoundThreshold) {
      ++silent_ms;
      continue;
    }
    // With `quiet` at 3, the sequence loud, 2 silent, loud, 3 silent, loud gives two onsets, the
    // first and the last: the gap of 2 is too short, and any loud millisecond restarts the count.
    if (silent_ms >= quiet.count()) found.push_back(ms.start_us);
    silent_ms = 0;
  }
  return found;
}

int MonitorRecording::longestSilence(gint64 from_us, gint64 until_us) const {
  std::lock_guard lock(mutex_);
  int longest = 0;
  int run = 0;
  for (const auto& ms : recorded_) {
    if (ms.start_us < from_us || ms.start_us >= until_us) continue;
    // Counts entries, so a range without any gives 0.
    run = ms.peak < kSoundThreshold ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace tbtest::audio
