// Sink creation: the environment's description, or the first output that opens, with a sized buffer.
#include "plugins/audio/native/audio_sink.h"

#include <gst/audio/audio.h>

#include <cstdlib>

namespace tokbell::audio {

namespace {

// In order of preference: the desktop's sound server, then the sound card directly.
constexpr const char* kOutputFactories[] = {"pulsesink", "alsasink"};

// Names the stream as a desktop program does, where the sink can: the sound server shows the application
// with its icon, a name per sound, and a role it may mix or duck by.
void nameStream(GstElement* sink, const OutputRequest& request) {
  if (!g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "stream-properties")) return;
  g_autoptr(GstStructure) properties = gst_structure_new(
      "properties", "application.name", G_TYPE_STRING, TOKBELL_APP_TITLE, "application.id", G_TYPE_STRING,
      TOKBELL_APP_ID, "application.icon_name", G_TYPE_STRING, TOKBELL_APP_ID, "media.role", G_TYPE_STRING,
      audio_protocol::toText(request.role), "media.name", G_TYPE_STRING, request.media_name.c_str(), nullptr);
  // The client name is the connection's application name, set before the sink connects.
  g_object_set(sink, "client-name", TOKBELL_APP_TITLE, "stream-properties", properties, nullptr);
}

// A device sink that has connected to its server or opened its device, or null.
ElementRef openOutput(const char* factory, const OutputRequest& request) {
  ElementRef sink = adoptFloating(gst_element_factory_make(factory, nullptr));
  if (!sink) return nullptr;
  nameStream(sink.get(), request);
  // Opening is what tells a working output from an absent one; the pipeline takes the sink as it is.
  if (gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_SUCCESS) {
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return nullptr;
  }
  return sink;
}

ElementRef makeFallbackSink() {
  ElementRef sink = adoptFloating(gst_element_factory_make("fakesink", "fallback-audio-sink"));
  // Keeps real-time pace, so a sound lasts as long as it would on a device.
  if (sink) g_object_set(sink.get(), "sync", TRUE, nullptr);
  return sink;
}

}  // namespace

OutputBuffer outputBufferFor(audio_protocol::OutputLatency latency) {
  return latency == audio_protocol::OutputLatency::high ? kHighLatencyBuffer : kLowLatencyBuffer;
}

SinkOrError makeAudioSink(const OutputRequest& request) {
  const char* description = std::getenv(kSinkEnvironmentVariable);
  if (description && *description) {
    g_autoptr(GError) error = nullptr;
    // Fatal errors, so a misspelt element is reported instead of leaving a half-made bin.
    ElementRef sink = adoptFloating(
        gst_parse_bin_from_description_full(description, TRUE, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error));
    if (!sink || error) {
      return {nullptr,
              std::string("cannot make the sink \"") + description +
                  "\": " + (error ? error->message : "unknown element"),
              false};
    }
    return {std::move(sink), {}, false};
  }
  for (const char* factory : kOutputFactories) {
    ElementRef sink = openOutput(factory, request);
    if (!sink) continue;
    // Read when the stream is negotiated, after READY, so setting them on the opened sink still counts.
    const OutputBuffer buffer = outputBufferFor(request.latency);
    g_object_set(sink.get(), "buffer-time", buffer.buffer_us, "latency-time", buffer.period_us, nullptr);
    return {std::move(sink), {}, false};
  }
  ElementRef fallback = makeFallbackSink();
  if (!fallback) return {nullptr, "no audio sink is installed", true};
  return {std::move(fallback), {}, true};
}

}  // namespace tokbell::audio
