// Decoding runs as fast as the decoder goes (an unsynchronised app sink); playing pushes references.
#include "plugins/audio/native/decoded_clip.h"

#include <gst/app/gstappsrc.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "plugins/audio/native/file_decoding.h"

namespace tokbell::audio {

namespace {

// Interleaved 16-bit samples: every output takes them as they are, so playing converts nothing.
constexpr const char* kClipCaps = "audio/x-raw,format=S16LE,layout=interleaved";

// Where a clip source stands: the next buffer to push. Seeks come from the thread that seeks, pushes from
// the streaming thread.
struct ClipFeed {
  // Holding the clip here keeps its buffers alive for as long as the source may push them.
  ClipRef clip;
  std::mutex mutex;
  std::size_t next = 0;  // guarded by mutex
};

// GstAppSrc need-data: the rest of the clip at once (it is short), then the end of the stream.
void feed_need_data_cb(GstAppSrc* source, guint, gpointer data) {
  auto* feed = static_cast<ClipFeed*>(data);
  std::lock_guard lock(feed->mutex);
  const auto& buffers = feed->clip->buffers();
  // Pushing hands one reference to the source, so each buffer gets an extra one and the clip keeps
  // its own. With five buffers and next at 3, buffers 3 and 4 are pushed and next ends at 5;
  // another request then only signals the end again.
  for (; feed->next < buffers.size(); ++feed->next)
    gst_app_src_push_buffer(source, gst_buffer_ref(buffers[feed->next]));
  gst_app_src_end_of_stream(source);
}

// The source works in time format, so the position is in nanoseconds. A seek past the end sets
// next to the buffer count, and the following request for data only ends the stream.
gboolean feed_seek_data_cb(GstAppSrc*, guint64 position, gpointer data) {
  auto* feed = static_cast<ClipFeed*>(data);
  std::lock_guard lock(feed->mutex);
  feed->next = feed->clip->bufferAt(position);
  return TRUE;
}

void feed_free_cb(gpointer data) {
  delete static_cast<ClipFeed*>(data);
}

// The seconds are widened before multiplying, so a narrower time type cannot overflow: 2 s and 5
// ns give 2000000005.
std::int64_t nanoseconds(const timespec& time) {
  return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

DecodedClip::DecodedClip(GstCaps* caps, std::vector<GstBuffer*> buffers)
    : caps_(caps), buffers_(std::move(buffers)) {}

DecodedClip::~DecodedClip() {
  for (GstBuffer* buffer : buffers_) gst_buffer_unref(buffer);
  gst_caps_unref(caps_);
}

// A buffer whose end equals the position no longer sounds. With 20 ms buffers starting at 0, both
// 40 ms and 50 ms give index 2, the buffer from 40 to 60 ms. A buffer lacking a timestamp or
// duration ends the search, as it cannot be ruled out.
std::size_t DecodedClip::bufferAt(GstClockTime position) const {
  auto sounding = std::find_if(buffers_.begin(), buffers_.end(), [position](GstBuffer* buffer) {
    return !GST_BUFFER_PTS_IS_VALID(buffer) || !GST_BUFFER_DURATION_IS_VALID(buffer) ||
           GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer) > position;
  });
  return std::size_t(sounding - buffers_.begin());
}

// Each setup step runs only while error is empty, so the first failure is the one reported. The
// bus watch is added before any of them can fail, so that failure reaches `done` through
// bus_message_cb.
ClipDecoder::ClipDecoder(const std::string& name, const std::filesystem::path& file, Done done)
    : done_(std::move(done)) {
  pipeline_ = adoptFloating(gst_pipeline_new(name.c_str()));
  std::string missing;
  ElementRef converter = makeElement("audioconvert", "converter", missing);
  ElementRef sink = makeElement("appsink", "clip", missing);
  GstBus* bus = gst_element_get_bus(pipeline_.get());
  bus_watch_ = gst_bus_add_watch(bus, bus_message_cb, this);
  std::string error = missing.empty() ? std::string() : "GStreamer lacks the element " + missing;
  if (error.empty()) {
    gst_bin_add_many(GST_BIN(pipeline_.get()), converter.get(), sink.get(), nullptr);
    g_autoptr(GstCaps) caps = gst_caps_from_string(kClipCaps);
    // The caps make the converter deliver the clip's sample format; they name no rate or channel
    // count, which negotiation settles from the file.
    g_object_set(sink.get(), "caps", caps, "sync", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = new_sample_cb;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);
    if (!gst_element_link(converter.get(), sink.get())) error = "cannot link the decoder to memory";
  }
  if (error.empty()) error = addFileDecoding(GST_BIN(pipeline_.get()), file, converter.get());
  if (error.empty() &&
      gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // The reason is on the bus already, unless nothing said why.
    if (!gst_bus_have_pending(bus)) error = "cannot decode " + file.string();
  }
  if (!error.empty()) {
    // Answered from the main context like every other outcome, never inside the constructor.
    GError* reason = g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_FAILED, error.c_str());
    // The message keeps its own copy of the error, so the original is freed here.
    gst_bus_post(bus, gst_message_new_error(GST_OBJECT(pipeline_.get()), reason, nullptr));
    g_error_free(reason);
  }
  gst_object_unref(bus);
}

ClipDecoder::~ClipDecoder() {
  if (bus_watch_) {
    BusRef bus(gst_element_get_bus(pipeline_.get()));
    gst_bus_remove_watch(bus.get());  // on the context it was added to, which need not be the default one
  }
  // Stopping the pipeline ends its streaming threads, so new_sample_cb can no longer add to the
  // lists released below. These still hold something only if no clip took them over.
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  for (GstBuffer* buffer : decoded_) gst_buffer_unref(buffer);
  if (caps_) gst_caps_unref(caps_);
}

// Runs on a streaming thread. The sample is dropped on return, so the caps and the buffer each
// need a reference of their own. The first caps seen stand for the whole clip.
GstFlowReturn ClipDecoder::new_sample_cb(GstAppSink* sink, gpointer self) {
  auto* decoder = static_cast<ClipDecoder*>(self);
  g_autoptr(GstSample) sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_FLUSHING;
  std::lock_guard lock(decoder->mutex_);
  if (!decoder->caps_ && gst_sample_get_caps(sample))
    decoder->caps_ = gst_caps_ref(gst_sample_get_caps(sample));
  decoder->decoded_.push_back(gst_buffer_ref(gst_sample_get_buffer(sample)));
  return GST_FLOW_OK;
}

gboolean ClipDecoder::bus_message_cb(GstBus*, GstMessage* message, gpointer self) {
  auto* decoder = static_cast<ClipDecoder*>(self);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    decoder->finish(nullptr, errorText(message));
    return G_SOURCE_REMOVE;
  }
  // The pipeline posts its own end-of-stream once its sinks have finished; that message alone
  // means the last sample has been collected.
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_EOS ||
      GST_MESSAGE_SRC(message) != GST_OBJECT(decoder->pipeline_.get()))
    return G_SOURCE_CONTINUE;
  GstCaps* caps = nullptr;
  std::vector<GstBuffer*> buffers;
  {
    // The lock must end with this block: finish() runs `done`, which may destroy the decoder and
    // this mutex with it.
    std::lock_guard lock(decoder->mutex_);
    caps = std::exchange(decoder->caps_, nullptr);
    buffers.swap(decoder->decoded_);
  }
  // No clip takes these references over, so they are dropped by hand.
  if (!caps || buffers.empty()) {
    for (GstBuffer* buffer : buffers) gst_buffer_unref(buffer);
    if (caps) gst_caps_unref(caps);
    decoder->finish(nullptr, "the sound holds no samples");
  } else {
    decoder->finish(std::make_shared<const DecodedClip>(caps, std::move(buffers)), {});
  }
  // The decoder may be gone by now, so nothing after finish() touches it.
  return G_SOURCE_REMOVE;
}

// Called once, from the bus watch.
void ClipDecoder::finish(ClipRef clip, const std::string& error) {
  // The watch ends with this dispatch; the caller may release the decoder from `done`.
  bus_watch_ = 0;
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  // The callback is moved to a local because it may destroy this decoder, and a function object
  // must not be destroyed while it runs. No member may be used after the call.
  Done done = std::move(done_);
  done_ = nullptr;
  done(std::move(clip), error);
}

// The change time also catches a file rewritten in place whose modification time was set back.
bool ClipCache::FileStamp::operator==(const FileStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified_ns == other.modified_ns && changed_ns == other.changed_ns;
}

ClipCache::FileStamp ClipCache::stampOf(const std::filesystem::path& file) {
  struct stat status {};
  // No readable file has a size of -1, so this stamp differs from that of every file that can be
  // read.
  if (stat(file.c_str(), &status) != 0) return {0, 0, -1, -1, -1};
  return {status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
          nanoseconds(status.st_ctim)};
}

// The weak reference is locked while the map is guarded; it yields null when the last holder has
// let the clip go, just as for an unknown or changed file.
ClipRef ClipCache::find(const std::filesystem::path& file, const FileStamp& stamp) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(file);
  if (found == entries_.end() || !(found->second.stamp == stamp)) return nullptr;
  return found->second.clip.lock();
}

void ClipCache::remember(const std::filesystem::path& file, const FileStamp& stamp, const ClipRef& clip) {
  std::lock_guard lock(mutex_);
  // Clips nobody plays any more leave no entry behind.
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    entry = entry->second.clip.expired() ? entries_.erase(entry) : std::next(entry);
  }
  // There is one entry per path, so a newer stamp replaces the older one. Players still holding
  // the earlier clip keep it.
  entries_[file] = Entry{stamp, clip};
}

ElementRef makeClipSource(const ClipRef& clip, std::string& missing) {
  ElementRef source = makeElement("appsrc", "source", missing);
  if (!source) return nullptr;
  // A seekable stream type is what lets seek_data be called, and a byte limit of 0 means none, so
  // one request can queue the whole clip.
  g_object_set(source.get(), "caps", clip->caps(), "format", GST_FORMAT_TIME, "stream-type",
               GST_APP_STREAM_TYPE_SEEKABLE, "max-bytes", guint64(0), nullptr);
  GstAppSrcCallbacks callbacks{};
  callbacks.need_data = feed_need_data_cb;
  callbacks.seek_data = feed_seek_data_cb;
  // The source owns this feed and frees it through feed_free_cb, which also drops its hold on the
  // clip.
  gst_app_src_set_callbacks(GST_APP_SRC(source.get()), &callbacks, new ClipFeed{clip, {}, 0}, feed_free_cb);
  return source;
}

}  // namespace tokbell::audio
