// The benchmarks print why they cannot run instead of failing: they are not tests.
#include "bench/audio/audio_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tbbench::audio {

std::filesystem::path sourceBundle() {
  return TOKBELL_SOURCE_BUNDLE_DIR;
}

std::filesystem::path knockFile() {
  return sourceBundle() / "assets" / kKnock;
}

std::unique_ptr<tbtest::audio::SoundServer> startServer(tbtest::audio::SoundServerKind kind,
                                                        const char* bench) {
  gst_init(nullptr, nullptr);
  // With this variable left set, the benchmark might not play to the default output.
  g_unsetenv("TOKBELL_AUDIO_SINK");
  auto server = std::make_unique<tbtest::audio::SoundServer>(kind);
  if (server->running()) return server;
  std::printf("%s: no %s server: %s\n", bench, tbtest::audio::toText(kind), server->startError().c_str());
  return nullptr;
}

PlainPlaybin::PlainPlaybin(const std::filesystem::path& file)
    : playbin_(gst_element_factory_make("playbin", nullptr)) {
  g_autofree gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
  g_object_set(playbin_, "uri", uri, nullptr);
  bus_ = gst_element_get_bus(playbin_);
}

PlainPlaybin::~PlainPlaybin() {
  // GStreamer requires an element to be in the NULL state before its last reference is dropped.
  gst_element_set_state(playbin_, GST_STATE_NULL);
  gst_object_unref(bus_);
  gst_object_unref(playbin_);
}

void PlainPlaybin::play() {
  gst_element_set_state(playbin_, GST_STATE_PLAYING);
}

void PlainPlaybin::waitForEndAndRewind() {
  // Only end-of-stream is waited for, so after a playback error this takes the full five seconds;
  // the rewind follows either way.
  if (GstMessage* end = gst_bus_timed_pop_filtered(bus_, 5 * GST_SECOND, GST_MESSAGE_EOS))
    gst_message_unref(end);
  gst_element_set_state(playbin_, GST_STATE_PAUSED);
  gst_element_seek_simple(playbin_, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
  // The flushing seek completes asynchronously. Waiting here lets the pipeline preroll, so the
  // next play() starts from data already decoded.
  gst_element_get_state(playbin_, nullptr, nullptr, 5 * GST_SECOND);
}

void PlainPlaybin::close() {
  gst_element_set_state(playbin_, GST_STATE_NULL);
  // Flushing drops the messages still queued, and switching it off lets the bus accept new ones. A
  // leftover end-of-stream would otherwise cut the next wait short.
  gst_bus_set_flushing(bus_, TRUE);
  gst_bus_set_flushing(bus_, FALSE);
}

Spread spreadOf(std::vector<double> values) {
  // Without this, size() - 1 below would wrap around.
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  // Nearest rank: for 10 sorted values, 0.5 picks index 4 and 0.95 gives ceil(9.5) - 1 = 9, the
  // largest.
  const auto at = [&](double q) {
    return values[std::min(values.size() - 1, std::size_t(std::ceil(q * double(values.size()))) - 1)];
  };
  return {at(0.5), at(0.95), values.size()};
}

}  // namespace tbbench::audio
