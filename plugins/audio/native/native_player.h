// One player of the audio plugin: a GStreamer pipeline (source, converter, sink) and its state.
//
// A prompt (low latency) player decodes its sound once into memory and plays it from there, so a start
// neither parses nor decodes; a deeply buffered one decodes its file as it plays. The pipeline is prerolled
// once when the sound is set, which proves that it plays, and then waits in READY: connected to the output,
// holding no stream on it. Each play opens the output's stream afresh and a play that ends or is stopped
// closes it. A stream that waits keeps a clock the server does not follow: PulseAudio's client library runs
// a new stream's time on from its creation until the server first starts it, and a stream paused after it
// ran dry has counted on past its samples; a pipeline started on such a clock writes its first sample that
// much later into the stream (seconds for a player prerolled at start-up, some 20 ms more for each knock
// on a kept stream). Looping uses segment seeks, which continue without a gap; where the stream refuses
// them the player seeks back to the start at the end of the stream instead.
// The pipeline is named after the player id, so debug dumps and tests can tell players apart.
//
// Everything here runs on the player's own thread (PlayerThread): the bus is watched on that thread's main
// context, and GStreamer's streaming threads touch no member of this class.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <memory>

#include "plugins/audio/audio_protocol.h"
#include "plugins/audio/native/audio_sink.h"
#include "plugins/audio/native/decoded_clip.h"
#include "plugins/audio/native/gst_ref.h"
#include "plugins/audio/native/output_report.h"

namespace tokbell::audio {

// The outcome of a command: success, or why it failed.
struct Outcome {
  std::string error;  // empty on success

  bool ok() const { return error.empty(); }
  static Outcome success() { return {}; }
  static Outcome failure(std::string why);
};

struct PipelineOrError;

class NativePlayer {
 public:
  using Completion = std::function<void(const Outcome&)>;

  // `clips` holds the decoded sounds of the plugin's players and `report` says when they cannot be heard;
  // both outlive the player. `opened` runs whenever a play has opened its stream on a real output, which
  // tells the other players that the output works.
  NativePlayer(std::string id, audio_protocol::OutputLatency latency, audio_protocol::SoundRole role,
               ClipCache& clips, OutputReport& report, std::function<void()> opened);
  NativePlayer(const NativePlayer&) = delete;
  NativePlayer& operator=(const NativePlayer&) = delete;
  // Answers a pending setSource with a failure and releases the pipeline.
  ~NativePlayer();

  // Loads `file` and prerolls it, replacing the sound before; `done` runs once, when the sound is ready to
  // play or has failed, possibly inside this call. The player is stopped afterwards.
  void setSource(const std::filesystem::path& file, Completion done);
  Outcome setReleaseMode(audio_protocol::ReleaseMode mode);
  // Starts or goes on; does nothing while playing; starts an ended sound over.
  Outcome resume();
  // Ends the sound and rewinds, so that a resume plays it from the start.
  Outcome stop();
  // Another player opened the output: a looping sound that an outage cut off plays again.
  void retryOutput();

  audio_protocol::PlaybackState state() const;
  audio_protocol::ReleaseMode releaseMode() const { return mode_; }
  // Why the sound failed, when state() is failed.
  const std::string& failure() const { return failure_; }
  const std::string& id() const { return id_; }

 private:
  enum class Flush { yes, no };

  // Takes `built` on as the player's pipeline and prerolls it once, to learn that it plays.
  void prepare(PipelineOrError built, const std::filesystem::path& file);
  static gboolean bus_message_cb(GstBus* bus, GstMessage* message, gpointer self);
  // Returns false when the pipeline was released, which removes the watch.
  bool handleMessage(GstMessage* message);
  void onPrerolled();
  void onStreamEnd();
  void onSegmentDone();
  // Opens the output's stream and plays from the start; a looping sound prerolls first to arm its segment.
  Outcome start();
  // Plays a prerolled pipeline from the start, a looping sound as a segment.
  void playPrerolled();
  // Closes the output's stream and forgets what the bus still holds of the play; the pipeline waits at
  // the start.
  void idle();
  // The output failed under a sound that plays: closes the output, reopens it for one more try when a play
  // was under way and the last start had not tried already.
  void onOutputError(const std::string& why);
  // The output cannot be opened for a play that was wanted: a looping sound stays playing as far as its
  // caller can tell and waits for retryOutput(); a play-once sound is over.
  void awaitOutput();
  // Keeps `why` for state() and later commands, releases the pipeline and answers a pending setSource.
  void fail(std::string why);
  void releasePipeline();
  void finishLoading(const Outcome& outcome);
  // Goes back to the start, as a looping segment when the player loops and the stream allows it.
  bool seekToStart(Flush flush);

  std::string id_;
  OutputRequest output_;  // what every pipeline of this player asks of its output
  ClipCache& clips_;
  OutputReport& report_;
  std::function<void()> opened_;
  std::unique_ptr<ClipDecoder> decoder_;  // while the sound of a prompt player is being decoded
  ElementRef pipeline_;                   // null while no sound is set, decoding, or after it failed
  guint bus_watch_ = 0;                   // the bus watch source on the main context
  audio_protocol::ReleaseMode mode_ = audio_protocol::ReleaseMode::once;
  Completion loading_;             // the pending setSource answer, until prerolled or failed
  std::string failure_;            // why the sound failed, when it did
  bool prerolled_ = false;         // the sound reached the sink once since it was set
  bool idle_ = false;              // the pipeline waits in READY at the start, holding no output stream
  bool silent_ = false;            // the output is the fake sink: no server or card was found
  bool retried_ = false;           // the current start has reopened a failed output once
  bool wants_playing_ = false;     // resumed and not stopped since
  bool awaiting_output_ = false;   // a looping sound waits for the output to come back
  bool ended_ = false;             // a play-once sound reached its end
  bool arming_ = false;            // a looping start waits for its preroll to arm the segment
  bool segment_armed_ = false;     // the current segment ends in a segment-done rather than end-of-stream
  bool segments_refused_ = false;  // the stream refused a segment seek: loop by seeking at the end instead
};

}  // namespace tokbell::audio
