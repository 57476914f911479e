// What the audio benchmarks share: the app's own sounds in the source tree, a private sound server, and the
// plain player a C developer would write, a playbin of the same file, as the baseline.
#pragma once

#include <gst/gst.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/plugins/audio/support/sound_server.h"

namespace tbbench::audio {

// The source tree's bundle folder (holding assets/) and the app's knock in it.
std::filesystem::path sourceBundle();
inline constexpr const char* kKnock = "music/tokbell.mp3";
inline constexpr const char* kChant = "music/the_great_compassion_mantra.mp3";
std::filesystem::path knockFile();

// Initialises GStreamer for a benchmark that plays to the default output (no test sink) and starts a
// private server of `kind`; null, with the reason printed, when it cannot run.
std::unique_ptr<tbtest::audio::SoundServer> startServer(tbtest::audio::SoundServerKind kind,
                                                        const char* bench);

// A playbin of `file` to the default output, with nothing set but the file: what a program that plays a
// sound with GStreamer does.
class PlainPlaybin {
 public:
  explicit PlainPlaybin(const std::filesystem::path& file);
  PlainPlaybin(const PlainPlaybin&) = delete;
  PlainPlaybin& operator=(const PlainPlaybin&) = delete;
  ~PlainPlaybin();

  // Plays the file from its start and returns at once.
  void play();
  // Waits until the file has played to its end (or a few seconds passed), then rewinds, prerolled.
  void waitForEndAndRewind();
  // Back to NULL: the next play opens the output afresh.
  void close();

 private:
  GstElement* playbin_;
  GstBus* bus_;
};

// The median and the 95th percentile of `values`.
struct Spread {
  double median = 0;
  double p95 = 0;
  std::size_t count = 0;
};
Spread spreadOf(std::vector<double> values);

}  // namespace tbbench::audio
