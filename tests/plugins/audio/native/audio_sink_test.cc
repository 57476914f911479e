// Which output a player's sound goes to, on a real sound server, a real ALSA device or neither.
#include "plugins/audio/native/audio_sink.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "tests/plugins/audio/support/sound_server.h"
#include "tests/support/temp_dir.h"

namespace {

using tbtest::TempDir;
using tbtest::audio::SoundServer;
using tokbell::audio::ElementRef;
using tokbell::audio::kHighLatencyBuffer;
using tokbell::audio::kLowLatencyBuffer;
using tokbell::audio::makeAudioSink;
using tokbell::audio::OutputBuffer;
using tokbell::audio_protocol::OutputLatency;

// Sets an environment variable for the object's life.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* before = g_getenv(name)) saved_ = before;
    g_setenv(name, value.c_str(), TRUE);
  }
  ~ScopedVariable() {
    if (saved_)
      g_setenv(name_, saved_->c_str(), TRUE);
    else
      g_unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

std::string factoryOf(GstElement* element) {
  GstElementFactory* factory = gst_element_get_factory(element);
  return factory ? GST_OBJECT_NAME(factory) : "";
}

// A made sink back to NULL and released, as a pipeline would leave it.
void release(ElementRef& sink) {
  if (sink) gst_element_set_state(sink.get(), GST_STATE_NULL);
  sink.reset();
}

class AudioSinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  void SetUp() override { g_unsetenv(tokbell::audio::kSinkEnvironmentVariable); }

  // ALSA reads only this file: no machine device, and, unless `device` names one, no default device. A new
  // file each time, since ALSA keeps a configuration it has read while the file looks unchanged.
  std::string alsaConfig(const std::string& device) {
    const auto file = folder.path() / ("asound-" + std::to_string(++configs_) + ".conf");
    std::ofstream(file) << device;
    return file.string();
  }

  // A server address where nothing listens.
  std::string absentServer() { return "unix:" + (folder.path() / "no-server").string(); }

  TempDir folder{"tokbell-audio-sink"};

 private:
  int configs_ = 0;
};

struct OutputCase {
  const char* name;
  bool sound_server;
  const char* alsa_default;  // ALSA configuration text
  const char* factory;       // the sink chosen
};

// Checks the order of preference: the sound server, then the sound card, then a real-time fake sink, and
// that a device sink gets the buffer its player asks for.
TEST_F(AudioSinkTest, PrefersTheSoundServerThenTheSoundCardThenAFakeSink) {
  const OutputCase cases[] = {
      {"sound server and a card", true, "pcm.!default { type null }", "pulsesink"},
      {"a card only", false, "pcm.!default { type null }", "alsasink"},
      {"neither", false, "", "fakesink"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<SoundServer> server;
    std::optional<ScopedVariable> no_server;
    if (c.sound_server) {
      server.emplace();
      ASSERT_TRUE(server->running()) << server->startError();
    } else {
      no_server.emplace("PULSE_SERVER", absentServer());
    }
    ScopedVariable alsa("ALSA_CONFIG_PATH", alsaConfig(c.alsa_default));
    for (auto [latency, expected] : {std::pair{OutputLatency::low, kLowLatencyBuffer},
                                     std::pair{OutputLatency::high, kHighLatencyBuffer}}) {
      auto made = makeAudioSink({latency, tokbell::audio_protocol::SoundRole::event, {}});
      ASSERT_TRUE(made.sink) << made.error;
      EXPECT_EQ(factoryOf(made.sink.get()), c.factory);
      if (std::string(c.factory) == "fakesink") {
        gboolean sync = FALSE;
        g_object_get(made.sink.get(), "sync", &sync, nullptr);
        EXPECT_TRUE(sync) << "the fake sink keeps real-time pace";
      } else {
        gint64 buffer_us = 0, period_us = 0;
        g_object_get(made.sink.get(), "buffer-time", &buffer_us, "latency-time", &period_us, nullptr);
        EXPECT_EQ(buffer_us, expected.buffer_us);
        EXPECT_EQ(period_us, expected.period_us);
      }
      release(made.sink);
    }
  }
}

// The plugins of every audio output the registry knows, by whether they are loaded in the process.
std::set<std::string> loadedOutputPlugins() {
  std::set<std::string> loaded;
  GList* outputs = gst_element_factory_list_get_elements(
      GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_NONE);
  for (GList* item = outputs; item; item = item->next) {
    GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(item->data));
    if (!plugin) continue;
    if (gst_plugin_is_loaded(plugin)) loaded.insert(gst_plugin_get_name(plugin));
    gst_object_unref(plugin);
  }
  gst_plugin_feature_list_free(outputs);
  return loaded;
}

// Checks that choosing the output loads no other output plugin (probing every back-end would load JACK,
// OSS and the rest, with their libraries).
TEST_F(AudioSinkTest, LoadsNoOutputPluginItDoesNotUse) {
  SoundServer server;
  ASSERT_TRUE(server.running()) << server.startError();
  const std::set<std::string> before = loadedOutputPlugins();
  auto made = makeAudioSink({OutputLatency::low, tokbell::audio_protocol::SoundRole::event, {}});
  ASSERT_TRUE(made.sink) << made.error;
  ASSERT_EQ(factoryOf(made.sink.get()), "pulsesink");
  std::set<std::string> newly;
  for (const auto& name : loadedOutputPlugins())
    if (!before.count(name)) newly.insert(name);
  newly.erase("pulseaudio");
  EXPECT_TRUE(newly.empty()) << "also loaded: " << ::testing::PrintToString(newly);
  release(made.sink);
}

// Checks that a sink named in the environment is used as described, whatever outputs exist.
TEST_F(AudioSinkTest, SinkNamedInTheEnvironmentWins) {
  SoundServer server;
  ASSERT_TRUE(server.running()) << server.startError();
  ScopedVariable chosen(tokbell::audio::kSinkEnvironmentVariable, "fakesink name=chosen sync=false");
  auto made = makeAudioSink({OutputLatency::high, tokbell::audio_protocol::SoundRole::event, {}});
  ASSERT_TRUE(made.sink) << made.error;
  ASSERT_TRUE(GST_IS_BIN(made.sink.get())) << "a description is made into a bin";
  GstElement* inside = gst_bin_get_by_name(GST_BIN(made.sink.get()), "chosen");
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(factoryOf(inside), "fakesink");
  gst_object_unref(inside);
  release(made.sink);
}

}  // namespace
