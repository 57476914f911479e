// Records what a sound server's sink plays, from its monitor source, as the loudness of each millisecond on
// the monotonic clock, so a test can find where a sound starts and where it falls silent.
//
// Times are when the recording received the sample, which lags the sink by the monitor's own delay; a
// reference sound played at a known moment measures that delay (MonitorDelay in the tests that need it).
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tbtest::audio {

class MonitorRecording {
 public:
  // Loud enough to be a played sound, far above the zeros of an idle sink: about -30 dBFS.
  static constexpr int kSoundThreshold = 1000;

  // Records the source `monitor` of the server the process's PULSE_SERVER names. Needs gst_init() first.
  explicit MonitorRecording(const std::string& monitor);
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;
  ~MonitorRecording();

  // Up to when (g_get_monotonic_time()) the recording has come in; 0 before its first samples.
  gint64 recordedUntil() const;
  // The start of the first millisecond at or after `from_us` that sounds, if one was recorded.
  std::optional<gint64> soundAfter(gint64 from_us) const;
  // The start of the first run of silence at or after `from_us` that lasts at least `length`.
  std::optional<gint64> silenceAfter(gint64 from_us, std::chrono::milliseconds length) const;
  // Where a sound starts between the two times: each millisecond that sounds after at least `quiet` of
  // silence.
  std::vector<gint64> onsets(gint64 from_us, gint64 until_us, std::chrono::milliseconds quiet) const;
  // The longest run of silent milliseconds between the two times, in milliseconds.
  int longestSilence(gint64 from_us, gint64 until_us) const;

 private:
  struct Millisecond {
    gint64 start_us;
    int peak;
  };
  static GstFlowReturn new_sample_cb(GstAppSink* sink, gpointer self);
  void record(const gint16* samples, std::size_t count, gint64 arrived_us);

  GstElement* pipeline_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Millisecond> recorded_;  // in order; guarded by mutex_
  std::vector<gint16> partial_;        // samples of a millisecond not complete yet; guarded by mutex_
};

}  // namespace tbtest::audio
