// The player's pipeline and the state machine behind resume, stop and looping.
#include "plugins/audio/native/native_player.h"

#include <cassert>
#include <string_view>
#include <system_error>
#include <utility>

#include "plugins/audio/native/audio_sink.h"

namespace tokbell::audio {

using audio_protocol::PlaybackState;
using audio_protocol::ReleaseMode;

Outcome Outcome::failure(std::string why) {
  assert(!why.empty() && "a failure needs a reason: an empty one reads as success");
  return {std::move(why)};
}

namespace {

// Releases the converter reference that the pad-added handler holds.
void release_converter_cb(gpointer converter, GClosure*) {
  gst_object_unref(converter);
}

// Signal handler for GstElement::pad-added on decodebin: links the first audio stream to the converter.
// Runs on a streaming thread and touches only the two elements.
void decoded_pad_added_cb(GstElement*, GstPad* pad, gpointer converter) {
  g_autoptr(GstCaps) caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* structure = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
  if (!structure || !g_str_has_prefix(gst_structure_get_name(structure), "audio/")) return;
  g_autoptr(GstPad) sink = gst_element_get_static_pad(GST_ELEMENT(converter), "sink");
  if (!gst_pad_is_linked(sink)) gst_pad_link(pad, sink);
}

struct PipelineOrError {
  ElementRef pipeline;
  std::string error;
};

ElementRef makeElement(const char* factory, const char* name, std::string& missing) {
  ElementRef element = adoptFloating(gst_element_factory_make(factory, name));
  if (!element && missing.empty()) missing = factory;
  return element;
}

// filesrc ! decodebin ! audioconvert ! audioresample ! sink, the decoder linked once it knows the stream.
PipelineOrError buildPipeline(const std::string& name, const std::filesystem::path& file,
                              audio_protocol::OutputLatency latency) {
  SinkOrError sink = makeAudioSink(latency);
  if (!sink.sink) return {nullptr, sink.error};
  std::string missing;
  ElementRef source = makeElement("filesrc", "source", missing);
  ElementRef decoder = makeElement("decodebin", "decoder", missing);
  ElementRef converter = makeElement("audioconvert", "converter", missing);
  ElementRef resampler = makeElement("audioresample", "resampler", missing);
  if (!missing.empty()) return {nullptr, "GStreamer lacks the element " + missing};

  ElementRef pipeline = adoptFloating(gst_pipeline_new(name.c_str()));
  gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), decoder.get(), converter.get(), resampler.get(),
                   sink.sink.get(), nullptr);
  g_object_set(source.get(), "location", file.c_str(), nullptr);
  if (!gst_element_link(source.get(), decoder.get()) ||
      !gst_element_link_many(converter.get(), resampler.get(), sink.sink.get(), nullptr)) {
    return {nullptr, "cannot link the audio pipeline to its sink"};
  }
  g_signal_connect_data(decoder.get(), "pad-added", G_CALLBACK(decoded_pad_added_cb),
                        gst_object_ref(converter.get()), release_converter_cb, GConnectFlags(0));
  return {std::move(pipeline), {}};
}

std::string errorText(GstMessage* message) {
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  std::string text = error && error->message && *error->message ? error->message : "unknown GStreamer error";
  // The missing-decoder report names the stream's type only in the debug text, on its last line.
  if (error && g_error_matches(error, GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN) && debug) {
    std::string_view detail = debug;
    while (!detail.empty() && g_ascii_isspace(detail.back())) detail.remove_suffix(1);
    const auto line_start = detail.find_last_of('\n');
    if (line_start != std::string_view::npos) detail.remove_prefix(line_start + 1);
    if (!detail.empty()) text += " " + std::string(detail);
  }
  return text;
}

}  // namespace

NativePlayer::NativePlayer(std::string id, audio_protocol::OutputLatency latency)
    : id_(std::move(id)), latency_(latency) {}

NativePlayer::~NativePlayer() {
  finishLoading(Outcome::failure("the player was released"));
  releasePipeline();
}

void NativePlayer::setSource(const std::filesystem::path& file, Completion done) {
  assert(done && "setSource needs a completion: its caller waits for the answer");
  releasePipeline();
  finishLoading(Outcome::failure("replaced by a newer sound"));
  failure_.clear();
  wants_playing_ = ended_ = rewound_ = rewind_when_ready_ = segment_armed_ = segments_refused_ = false;
  loading_ = std::move(done);

  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file, ignored)) return fail("no sound file at " + file.string());
  PipelineOrError built = buildPipeline(id_, file, latency_);
  if (!built.pipeline) return fail(built.error);
  pipeline_ = std::move(built.pipeline);
  BusRef bus(gst_element_get_bus(pipeline_.get()));
  bus_watch_ = gst_bus_add_watch(bus.get(), bus_message_cb, this);
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    // A synchronous failure has already put its reason on the bus.
    g_autoptr(GstMessage) error = gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR);
    fail(error ? errorText(error) : "cannot prepare " + file.string());
  }
}

Outcome NativePlayer::setReleaseMode(ReleaseMode mode) {
  mode_ = mode;
  // A ready player that waits at the start can be armed for a gapless loop now; a playing one switches at
  // the end of the stream, and one still loading is armed when it is ready.
  const bool waiting_at_start = !wants_playing_ || (ended_ && rewound_);
  if (mode == ReleaseMode::loop && pipeline_ && prerolled_ && waiting_at_start && !segment_armed_) {
    seekToStart(Flush::yes);
  }
  return Outcome::success();
}

Outcome NativePlayer::resume() {
  if (!pipeline_) return Outcome::failure(failure_.empty() ? "no sound is set" : failure_);
  if (ended_ && !rewound_) {
    // Past the end of the stream, not rewound yet: going back to the start plays it again.
    ended_ = false;
    if (!seekToStart(Flush::yes)) return Outcome::failure("cannot go back to the start of the sound");
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      return Outcome::failure("cannot start playing");
    }
    return Outcome::success();
  }
  if (wants_playing_ && !ended_) return Outcome::success();
  wants_playing_ = true;
  ended_ = rewound_ = false;
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    wants_playing_ = false;
    return Outcome::failure("cannot start playing");
  }
  return Outcome::success();
}

Outcome NativePlayer::stop() {
  if (!pipeline_ || !wants_playing_) return Outcome::success();  // silent already, and at the start
  const bool waiting_at_start = ended_ && rewound_;
  wants_playing_ = ended_ = rewound_ = false;
  if (waiting_at_start) return Outcome::success();
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    return Outcome::failure("cannot stop");
  }
  // Rewinding now prerolls the start again, so the next resume is as quick as the first. A stream still
  // prerolling cannot seek yet (and may have started): it rewinds once it is ready.
  if (!prerolled_) {
    rewind_when_ready_ = true;
    return Outcome::success();
  }
  if (!seekToStart(Flush::yes)) return Outcome::failure("cannot go back to the start of the sound");
  return Outcome::success();
}

PlaybackState NativePlayer::state() const {
  if (!pipeline_) return failure_.empty() ? PlaybackState::empty : PlaybackState::failed;
  if (ended_) return PlaybackState::completed;
  if (wants_playing_) return PlaybackState::playing;
  return prerolled_ ? PlaybackState::stopped : PlaybackState::loading;
}

gboolean NativePlayer::bus_message_cb(GstBus*, GstMessage* message, gpointer self) {
  return static_cast<NativePlayer*>(self)->handleMessage(message) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool NativePlayer::handleMessage(GstMessage* message) {
  const bool from_pipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline_.get());
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
      fail(errorText(message));
      break;
    case GST_MESSAGE_ASYNC_DONE:
      if (from_pipeline && !prerolled_) onPrerolled();
      break;
    case GST_MESSAGE_EOS:
      if (from_pipeline) onStreamEnd();
      break;
    case GST_MESSAGE_SEGMENT_DONE:
      if (from_pipeline) onSegmentDone();
      break;
    default:
      break;
  }
  return pipeline_ != nullptr;
}

void NativePlayer::onPrerolled() {
  prerolled_ = true;
  const bool rewind = rewind_when_ready_ || (mode_ == ReleaseMode::loop && !segment_armed_);
  rewind_when_ready_ = false;
  if (rewind) seekToStart(Flush::yes);
  finishLoading(Outcome::success());
}

void NativePlayer::onStreamEnd() {
  if (mode_ == ReleaseMode::once) {
    // Waits at the start, prerolled, so that the next resume is as quick as the first.
    ended_ = true;
    rewound_ = gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE &&
               seekToStart(Flush::yes);
    return;
  }
  // Looping without a segment (switched to loop while playing, or segments refused): start over.
  if (!seekToStart(Flush::yes)) fail("cannot go back to the start of the sound");
}

void NativePlayer::onSegmentDone() {
  if (mode_ == ReleaseMode::once) {
    // The sink still sounds the tail: no pause here, a resume rewinds instead.
    ended_ = true;
    return;
  }
  // A pass that ended just before a stop: the stop has rewound already. A seek without flushing would
  // wait for the paused sink, which holds the stream, and never return.
  if (!wants_playing_) return;
  // Queues the next pass behind the data already sent, so the sink never runs dry.
  if (seekToStart(Flush::no)) return;
  if (!seekToStart(Flush::yes)) fail("cannot go back to the start of the sound");
}

bool NativePlayer::seekToStart(Flush flush) {
  const bool as_segment = mode_ == ReleaseMode::loop && !segments_refused_;
  int flags = GST_SEEK_FLAG_NONE;
  if (flush == Flush::yes) flags |= GST_SEEK_FLAG_FLUSH;
  if (as_segment) flags |= GST_SEEK_FLAG_SEGMENT;
  if (gst_element_seek(pipeline_.get(), 1.0, GST_FORMAT_TIME, GstSeekFlags(flags), GST_SEEK_TYPE_SET, 0,
                       GST_SEEK_TYPE_SET, GST_CLOCK_TIME_NONE)) {
    segment_armed_ = as_segment;
    return true;
  }
  if (!as_segment) return false;
  segments_refused_ = true;
  return seekToStart(flush);
}

void NativePlayer::fail(std::string why) {
  failure_ = std::move(why);
  releasePipeline();
  finishLoading(Outcome::failure(failure_));
}

void NativePlayer::releasePipeline() {
  if (!pipeline_) return;
  BusRef bus(gst_element_get_bus(pipeline_.get()));
  if (bus_watch_) gst_bus_remove_watch(bus.get());
  bus_watch_ = 0;
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  pipeline_.reset();
  prerolled_ = wants_playing_ = ended_ = rewound_ = rewind_when_ready_ = segment_armed_ = false;
}

void NativePlayer::finishLoading(const Outcome& outcome) {
  if (!loading_) return;
  Completion done = std::move(loading_);
  loading_ = nullptr;
  done(outcome);
}

}  // namespace tokbell::audio
