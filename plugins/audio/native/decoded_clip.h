// A short sound decoded once and held in memory, so that playing it again costs no parsing or decoding.
//
// A clip is shared read-only between the players that play it and the streaming threads that push it; the
// cache hands out the clip of a file again for as long as some player holds it and the file is unchanged.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugins/audio/native/gst_ref.h"

namespace tokbell::audio {

class DecodedClip {
 public:
  DecodedClip(GstCaps* caps, std::vector<GstBuffer*> buffers);  // takes both over
  DecodedClip(const DecodedClip&) = delete;
  DecodedClip& operator=(const DecodedClip&) = delete;
  ~DecodedClip();

  GstCaps* caps() const { return caps_; }
  // The decoded buffers in order, with the timestamps the decoder gave them.
  const std::vector<GstBuffer*>& buffers() const { return buffers_; }
  // The first buffer that still sounds at `position`, or buffers().size() past the end.
  std::size_t bufferAt(GstClockTime position) const;

 private:
  GstCaps* caps_;
  std::vector<GstBuffer*> buffers_;
};

using ClipRef = std::shared_ptr<const DecodedClip>;

// Decodes a file into a clip on GStreamer's threads, reporting on the thread-default main context of the
// thread that made it.
class ClipDecoder {
 public:
  // Runs once on the main context: the clip, or null and why the file could not be decoded.
  using Done = std::function<void(ClipRef clip, const std::string& error)>;

  // Starts decoding `file`; `done` runs from that context's loop, never inside this call, even when the
  // decoding cannot start.
  ClipDecoder(const std::string& name, const std::filesystem::path& file, Done done);
  ClipDecoder(const ClipDecoder&) = delete;
  ClipDecoder& operator=(const ClipDecoder&) = delete;
  // Abandons a decoding in progress; `done` does not run then.
  ~ClipDecoder();

 private:
  static GstFlowReturn new_sample_cb(GstAppSink* sink, gpointer self);
  static gboolean bus_message_cb(GstBus* bus, GstMessage* message, gpointer self);
  void finish(ClipRef clip, const std::string& error);

  ElementRef pipeline_;
  guint bus_watch_ = 0;
  Done done_;
  GstCaps* caps_ = nullptr;          // of the decoded samples, once known; guarded by mutex_
  std::vector<GstBuffer*> decoded_;  // guarded by mutex_
  std::mutex mutex_;
};

// The clips decoded from files, found again while the file keeps its identity, size and times. The players
// use it from their own threads.
class ClipCache {
 public:
  // What a file looks like now; a clip is found again only for a file that still looks the same.
  struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const FileStamp& other) const;
  };
  // The stamp of `file`, or a stamp that matches no file when it cannot be read.
  static FileStamp stampOf(const std::filesystem::path& file);

  // The clip decoded from `file` while it had `stamp`, if some player still holds it.
  ClipRef find(const std::filesystem::path& file, const FileStamp& stamp) const;
  // Keeps `clip` for `file` as it looked before its decoding started.
  void remember(const std::filesystem::path& file, const FileStamp& stamp, const ClipRef& clip);

 private:
  struct Entry {
    FileStamp stamp;
    std::weak_ptr<const DecodedClip> clip;  // weak: a clip lasts only while some player plays it
  };
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, Entry> entries_;  // guarded by mutex_
};

// An appsrc that plays `clip` from the position of each seek: the clip's buffers are pushed as they are,
// without copying, and the stream ends after the last.
ElementRef makeClipSource(const ClipRef& clip, std::string& missing);

}  // namespace tokbell::audio
