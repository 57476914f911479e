// The player's pipeline and the state machine behind resume, stop and looping.
#include "plugins/audio/native/native_player.h"

#include <cassert>
#include <system_error>
#include <utility>

#include "plugins/audio/native/audio_sink.h"
#include "plugins/audio/native/file_decoding.h"
#include "plugins/audio/native/gapless_join.h"

namespace tokbell::audio {

using audio_protocol::PlaybackState;
using audio_protocol::ReleaseMode;

Outcome Outcome::failure(std::string why) {
  assert(!why.empty() && "a failure needs a reason: an empty one reads as success");
  return {std::move(why)};
}

struct PipelineOrError {
  ElementRef pipeline;
  GstElement* converter = nullptr;  // (transfer none) where the sound enters, owned by the pipeline
  std::string error;
  bool silent = false;  // the output is the fake sink
};

namespace {

// The title tag that names the sound server's stream after the sound, as taginject reads it.
std::string titleTag(const std::string& title) {
  std::string quoted;
  for (char c : title) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return "title=\"" + quoted + "\"";
}

// audioconvert ! audioresample ! taginject ! sink in a pipeline named `name`, waiting for its source. The
// sound server names a stream by its title tag, whatever the sound's own tags say.
PipelineOrError buildOutput(const std::string& name, const OutputRequest& request) {
  SinkOrError sink = makeAudioSink(request);
  if (!sink.sink) return {nullptr, nullptr, sink.error};
  std::string missing;
  ElementRef converter = makeElement("audioconvert", "converter", missing);
  ElementRef resampler = makeElement("audioresample", "resampler", missing);
  ElementRef titler = makeElement("taginject", "titler", missing);
  if (!missing.empty()) return {nullptr, nullptr, "GStreamer lacks the element " + missing};
  g_object_set(titler.get(), "tags", titleTag(request.media_name).c_str(), nullptr);

  ElementRef pipeline = adoptFloating(gst_pipeline_new(name.c_str()));
  gst_bin_add_many(GST_BIN(pipeline.get()), converter.get(), resampler.get(), titler.get(), sink.sink.get(),
                   nullptr);
  if (!gst_element_link_many(converter.get(), resampler.get(), titler.get(), sink.sink.get(), nullptr)) {
    return {nullptr, nullptr, "cannot link the audio pipeline to its sink"};
  }
  GstRef<GstPad> entry(gst_element_get_static_pad(converter.get(), "sink"));
  joinSegmentsWithoutGaps(entry.get());
  return {std::move(pipeline), converter.get(), {}, sink.silent};
}

// The decoded clip played from memory.
PipelineOrError buildClipPipeline(const std::string& name, const OutputRequest& request,
                                  const ClipRef& clip) {
  PipelineOrError built = buildOutput(name, request);
  if (!built.pipeline) return built;
  std::string missing;
  ElementRef source = makeClipSource(clip, missing);
  if (!source) return {nullptr, nullptr, "GStreamer lacks the element " + missing};
  gst_bin_add(GST_BIN(built.pipeline.get()), source.get());
  if (!gst_element_link(source.get(), built.converter))
    return {nullptr, nullptr, "cannot link the sound to its sink"};
  return built;
}

// The file decoded as it plays.
PipelineOrError buildFilePipeline(const std::string& name, const OutputRequest& request,
                                  const std::filesystem::path& file) {
  PipelineOrError built = buildOutput(name, request);
  if (!built.pipeline) return built;
  std::string error = addFileDecoding(GST_BIN(built.pipeline.get()), file, built.converter);
  if (!error.empty()) return {nullptr, nullptr, std::move(error)};
  return built;
}

}  // namespace

NativePlayer::NativePlayer(std::string id, audio_protocol::OutputLatency latency,
                           audio_protocol::SoundRole role, ClipCache& clips, OutputReport& report,
                           std::function<void()> opened)
    : id_(std::move(id)),
      output_{latency, role, {}},
      clips_(clips),
      report_(report),
      opened_(std::move(opened)) {}

NativePlayer::~NativePlayer() {
  finishLoading(Outcome::failure("the player was released"));
  releasePipeline();
}

void NativePlayer::setSource(const std::filesystem::path& file, Completion done) {
  assert(done && "setSource needs a completion: its caller waits for the answer");
  releasePipeline();
  finishLoading(Outcome::failure("replaced by a newer sound"));
  failure_.clear();
  wants_playing_ = awaiting_output_ = ended_ = arming_ = segment_armed_ = segments_refused_ = false;
  loading_ = std::move(done);
  output_.media_name = file.filename().string();

  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file, ignored)) return fail("no sound file at " + file.string());
  if (output_.latency == audio_protocol::OutputLatency::high)
    return prepare(buildFilePipeline(id_, output_, file), file);

  // A prompt player holds its sound decoded, so that a start decodes nothing; an unchanged file is
  // decoded once for every player that plays it.
  const ClipCache::FileStamp stamp = ClipCache::stampOf(file);
  if (ClipRef clip = clips_.find(file, stamp)) return prepare(buildClipPipeline(id_, output_, clip), file);
  decoder_ = std::make_unique<ClipDecoder>(
      "decode-" + id_, file, [this, file, stamp](const ClipRef& clip, const std::string& error) {
        const auto finished = std::move(decoder_);  // it touches nothing of its own after this call
        if (!clip) return fail(error);
        clips_.remember(file, stamp, clip);
        prepare(buildClipPipeline(id_, output_, clip), file);
      });
}

void NativePlayer::prepare(PipelineOrError built, const std::filesystem::path& file) {
  if (!built.pipeline) return fail(built.error);
  pipeline_ = std::move(built.pipeline);
  silent_ = built.silent;
  if (silent_) report_.lost("no sound server or sound card is reachable");
  BusRef bus(gst_element_get_bus(pipeline_.get()));
  bus_watch_ = gst_bus_add_watch(bus.get(), bus_message_cb, this);
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    // A synchronous failure has already put its reason on the bus.
    g_autoptr(GstMessage) error = gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR);
    fail(error ? errorText(error) : "cannot prepare " + file.string());
  }
}

Outcome NativePlayer::setReleaseMode(ReleaseMode mode) {
  // A waiting player arms its loop when it starts; a playing one switches at the end of the stream.
  mode_ = mode;
  return Outcome::success();
}

Outcome NativePlayer::resume() {
  if (decoder_ || (pipeline_ && !prerolled_)) {
    wants_playing_ = true;  // played as soon as it is ready
    return Outcome::success();
  }
  if (!pipeline_) return Outcome::failure(failure_.empty() ? "no sound is set" : failure_);
  if (ended_ && !idle_) {
    // A looping pass set back to play once ended at its segment, still playing: start it over in place.
    ended_ = false;
    if (!seekToStart(Flush::yes)) return Outcome::failure("cannot go back to the start of the sound");
    return Outcome::success();
  }
  if (awaiting_output_) {
    retryOutput();
    return Outcome::success();
  }
  if (wants_playing_ && !ended_) return Outcome::success();
  retried_ = false;
  return start();
}

void NativePlayer::retryOutput() {
  if (!awaiting_output_) return;
  awaiting_output_ = false;
  retried_ = false;
  start();
}

void NativePlayer::awaitOutput() {
  awaiting_output_ = mode_ == ReleaseMode::loop;
  wants_playing_ = awaiting_output_;
}

Outcome NativePlayer::start() {
  wants_playing_ = true;
  ended_ = false;
  idle_ = false;
  // Only a prerolled pipeline can seek, so a loop's first segment is armed before it plays.
  arming_ = mode_ == ReleaseMode::loop;
  segment_armed_ = false;
  const GstState target = arming_ ? GST_STATE_PAUSED : GST_STATE_PLAYING;
  if (gst_element_set_state(pipeline_.get(), target) == GST_STATE_CHANGE_FAILURE) {
    // The output would not open (a sound server that is gone): said once for the whole outage, not on
    // every call, and the next resume tries again.
    report_.lost("the sound output cannot be opened");
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    idle();
    awaitOutput();
  }
  return Outcome::success();
}

Outcome NativePlayer::stop() {
  const bool holds_stream = pipeline_ && prerolled_ && wants_playing_;
  wants_playing_ = awaiting_output_ = ended_ = false;
  if (holds_stream) idle();  // a sound still being prepared waits at its start once it is ready
  return Outcome::success();
}

void NativePlayer::idle() {
  arming_ = segment_armed_ = false;
  if (!idle_) gst_element_set_state(pipeline_.get(), GST_STATE_READY);
  idle_ = true;
  // End of stream, segment-done and preroll messages of the play just closed must not reach the next one.
  BusRef bus(gst_element_get_bus(pipeline_.get()));
  gst_bus_set_flushing(bus.get(), TRUE);
  gst_bus_set_flushing(bus.get(), FALSE);
}

PlaybackState NativePlayer::state() const {
  if (decoder_) return wants_playing_ ? PlaybackState::playing : PlaybackState::loading;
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
      // A sound that prerolled plays: what fails later is the output under it (a sound server that went
      // away fails the next negotiation anywhere in the pipeline), and the output may come back.
      if (prerolled_)
        onOutputError(errorText(message));
      else
        fail(errorText(message));
      break;
    case GST_MESSAGE_ASYNC_DONE:
      if (from_pipeline) onPrerolled();
      break;
    case GST_MESSAGE_EOS:
      if (from_pipeline && wants_playing_ && !idle_) onStreamEnd();
      break;
    case GST_MESSAGE_SEGMENT_DONE:
      if (from_pipeline && wants_playing_ && !idle_) onSegmentDone();
      break;
    default:
      break;
  }
  return pipeline_ != nullptr;
}

void NativePlayer::onOutputError(const std::string& why) {
  report_.lost(why);
  const bool was_playing = wants_playing_ && !ended_;
  // Back to NULL: the next start connects to the server anew.
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  idle_ = true;
  idle();
  wants_playing_ = ended_ = false;
  if (!was_playing) return;
  if (retried_) return awaitOutput();
  retried_ = true;
  start();
}

void NativePlayer::onPrerolled() {
  if (!prerolled_) {
    // The sound plays: answer, then wait without a stream, or play on for a resume that came early.
    prerolled_ = true;
    finishLoading(Outcome::success());
    if (!pipeline_) return;  // released by whoever was answered
    if (!wants_playing_) return idle();
    return playPrerolled();
  }
  if (idle_) return;
  if (!silent_ && opened_) opened_();
  if (!arming_) return;
  arming_ = false;
  playPrerolled();
}

void NativePlayer::playPrerolled() {
  // The flushing seek prerolls again; the pipeline goes on to play once it has.
  if (mode_ == ReleaseMode::loop && !seekToStart(Flush::yes))
    return fail("cannot go back to the start of the sound");
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    fail("cannot start playing");
}

void NativePlayer::onStreamEnd() {
  // The sound has played through: a later loss of the output is a new outage.
  if (!silent_) report_.working();
  if (mode_ == ReleaseMode::once) {
    // The sink has played the last sample: the output's stream closes until the next resume.
    ended_ = true;
    idle();
    return;
  }
  // Looping without a segment (switched to loop while playing, or segments refused): start over.
  if (!seekToStart(Flush::yes)) fail("cannot go back to the start of the sound");
}

void NativePlayer::onSegmentDone() {
  if (!silent_) report_.working();
  if (mode_ == ReleaseMode::once) {
    // The sink still sounds the tail: it plays on, and a resume starts the sound over in place.
    ended_ = true;
    return;
  }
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
  decoder_.reset();
  if (!pipeline_) return;
  BusRef bus(gst_element_get_bus(pipeline_.get()));
  if (bus_watch_) gst_bus_remove_watch(bus.get());
  bus_watch_ = 0;
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  pipeline_.reset();
  prerolled_ = idle_ = silent_ = wants_playing_ = awaiting_output_ = ended_ = arming_ = segment_armed_ =
      false;
}

void NativePlayer::finishLoading(const Outcome& outcome) {
  if (!loading_) return;
  Completion done = std::move(loading_);
  loading_ = nullptr;
  done(outcome);
}

}  // namespace tokbell::audio
