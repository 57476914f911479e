// Sink creation: the environment's description, or autoaudiosink tuned for low latency.
#include "plugins/audio/native/audio_sink.h"

#include <gst/audio/audio.h>

#include <cstdlib>

namespace tokbell::audio {

namespace {

// Signal handler for GstBin::element-added on autoaudiosink: shortens the buffer of the device sink it
// picks. Runs in the thread that changes the sink's state (the main thread) and touches only the element.
void output_added_cb(GstBin*, GstElement* element, gpointer) {
  if (!GST_IS_AUDIO_BASE_SINK(element)) return;
  g_object_set(element, "buffer-time", kOutputBufferUs, "latency-time", kOutputPeriodUs, nullptr);
}

ElementRef makeFallbackSink() {
  ElementRef sink = adoptFloating(gst_element_factory_make("fakesink", "fallback-audio-sink"));
  // Keeps real-time pace, so a sound lasts as long as it would on a device.
  if (sink) g_object_set(sink.get(), "sync", TRUE, nullptr);
  return sink;
}

}  // namespace

SinkOrError makeAudioSink() {
  const char* description = std::getenv(kSinkEnvironmentVariable);
  if (description && *description) {
    g_autoptr(GError) error = nullptr;
    // Fatal errors, so a misspelt element is reported instead of leaving a half-made bin.
    ElementRef sink = adoptFloating(
        gst_parse_bin_from_description_full(description, TRUE, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error));
    if (!sink || error) {
      return {nullptr, std::string("cannot make the sink \"") + description +
                           "\": " + (error ? error->message : "unknown element")};
    }
    return {std::move(sink), {}};
  }
  ElementRef sink = adoptFloating(gst_element_factory_make("autoaudiosink", nullptr));
  if (!sink) {
    ElementRef fallback = makeFallbackSink();
    if (!fallback) return {nullptr, "no audio sink is installed"};
    return {std::move(fallback), {}};
  }
  g_signal_connect(sink.get(), "element-added", G_CALLBACK(output_added_cb), nullptr);
  return {std::move(sink), {}};
}

}  // namespace tokbell::audio
