// Audio: from the moment the knock is asked for to its onset at a PulseAudio sink, through the audio plugin
// (as a press on the woodblock asks for it, in the same event) and with a file-decoding pipeline alone.
//
// A private PulseAudio server with a null sink plays the knock; its monitor is recorded in this process and
// the onset is the first sample above a threshold, timed back from the arrival of the recorded buffer that
// holds it. The recording path adds the same delay to both, so their difference is the plugin's share.
// Prints medians, spreads and the ratio; never fails on them.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/codec/method_codec.h"
#include "plugins/audio/audio_protocol.h"
#include "plugins/audio/native/audio_sink.h"
#include "tests/plugins/audio/support/audio_rig.h"
#include "tests/plugins/audio/support/sound_server.h"
#include "tests/support/wait.h"

namespace {

namespace audio_testing = tbtest::audio;
namespace method = tokbell::audio_protocol::method;
namespace key = tokbell::audio_protocol::key;

constexpr int kRate = 48000;
constexpr int kTrials = 30;
constexpr int kThreshold = 1000;  // of 32767: well above the silence of the null sink
constexpr const char* kKnock = "music/tokbell.mp3";

// Records the sink's monitor and reports, for each onset, when its first loud sample was recorded.
class OnsetRecorder {
 public:
  OnsetRecorder() {
    const std::string description =
        "pulsesrc device=" + audio_testing::SoundServer::monitorName() +
        " buffer-time=20000 latency-time=2000 ! audio/x-raw,format=S16LE,channels=1,"
        "rate=" +
        std::to_string(kRate) + " ! appsink name=out sync=false emit-signals=true";
    pipeline_ = gst_parse_launch(description.c_str(), nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
    g_signal_connect(sink, "new-sample", G_CALLBACK(new_sample_cb), this);
    gst_object_unref(sink);
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }
  ~OnsetRecorder() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }

  // Forgets what came before: the next loud sample after silence is the onset waited for.
  void arm() {
    std::lock_guard lock(mutex_);
    onset_us_.reset();
    armed_ = true;
  }
  std::optional<gint64> onset() {
    std::lock_guard lock(mutex_);
    return onset_us_;
  }

 private:
  static GstFlowReturn new_sample_cb(GstAppSink* sink, gpointer self) {
    const gint64 arrived = g_get_monotonic_time();
    GstSample* sample = gst_app_sink_pull_sample(sink);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      static_cast<OnsetRecorder*>(self)->scan(reinterpret_cast<const gint16*>(map.data), map.size / 2,
                                              arrived);
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  void scan(const gint16* samples, std::size_t count, gint64 arrived_us) {
    std::lock_guard lock(mutex_);
    if (!armed_) return;
    for (std::size_t i = 0; i < count; ++i) {
      if (std::abs(samples[i]) < kThreshold) continue;
      // The buffer arrived when its last sample was recorded.
      onset_us_ = arrived_us - gint64(count - i) * 1000000 / kRate;
      armed_ = false;
      return;
    }
  }

  GstElement* pipeline_;
  std::mutex mutex_;
  bool armed_ = false;
  std::optional<gint64> onset_us_;
};

void report(const char* name, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-34s no onsets\n", name);
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-34s median %6.2f ms  (min %.2f, p90 %.2f, max %.2f) over %zu knocks\n", name,
              ms[ms.size() / 2], ms.front(), ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Through the plugin: a resume call on the knock's prerolled player, as the press sends it.
std::vector<double> throughThePlugin(OnsetRecorder& recorder, const std::filesystem::path& bundle) {
  audio_testing::AudioRig rig(bundle, std::nullopt);
  rig.callPlayer(method::kCreate, "knock", {{key::kLatency, "low"}});
  auto loaded = rig.callPlayer(method::kSetSource, "knock", {{key::kPath, kKnock}});
  if (!loaded || !loaded->ok) return {};
  std::vector<double> ms;
  const std::string resume = tb::codec::encodeCall({method::kResume, {{key::kPlayerId, "knock"}}});
  for (int i = 0; i < kTrials; ++i) {
    recorder.arm();
    const gint64 asked = g_get_monotonic_time();
    rig.sendBytes(resume, nullptr);
    if (tbtest::spinUntil([&] { return recorder.onset().has_value(); }))
      ms.push_back((*recorder.onset() - asked) / 1e3);
    rig.waitForState("knock", "completed");
  }
  return ms;
}

// A file-decoding pipeline with the knock's output buffer alone, driven directly.
std::vector<double> pipelineAlone(OnsetRecorder& recorder, const std::filesystem::path& bundle) {
  const std::string description =
      "filesrc location=\"" + (bundle / "assets" / kKnock).string() +
      "\" ! decodebin ! audioconvert ! audioresample ! pulsesink buffer-time=" +
      std::to_string(tokbell::audio::kLowLatencyBuffer.buffer_us) +
      " latency-time=" + std::to_string(tokbell::audio::kLowLatencyBuffer.period_us);
  GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_element_set_state(pipeline, GST_STATE_PAUSED);
  gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
  std::vector<double> ms;
  for (int i = 0; i < kTrials; ++i) {
    recorder.arm();
    const gint64 asked = g_get_monotonic_time();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (tbtest::spinUntil([&] { return recorder.onset().has_value(); }))
      ms.push_back((*recorder.onset() - asked) / 1e3);
    GstMessage* end = gst_bus_timed_pop_filtered(bus, 5 * GST_SECOND, GST_MESSAGE_EOS);
    if (end) gst_message_unref(end);
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    gst_element_seek_simple(pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
    gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(pipeline);
  return ms;
}

}  // namespace

int main() {
  gst_init(nullptr, nullptr);
  g_unsetenv("TOKBELL_AUDIO_SINK");
  audio_testing::SoundServer server;
  if (!server.running()) {
    std::printf("knock onset: no sound server: %s\n", server.startError().c_str());
    return 0;
  }
  const std::filesystem::path bundle = TOKBELL_SOURCE_BUNDLE_DIR;
  OnsetRecorder recorder;
  const auto plugin = throughThePlugin(recorder, bundle);
  const auto alone = pipelineAlone(recorder, bundle);
  report("resume -> onset, through the plugin", plugin);
  report("play -> onset, the pipeline alone", alone);
  if (!plugin.empty() && !alone.empty())
    std::printf("through the plugin: %+.2f ms, %.2fx the pipeline alone (medians)\n",
                median(plugin) - median(alone), median(plugin) / median(alone));
  return 0;
}
