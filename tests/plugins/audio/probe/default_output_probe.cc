// Plays sounds through the audio plugin on the default output, in a process of its own: the test that
// starts it chooses the environment the output is found by (sound server, sink, ALSA configuration), so
// nothing changes the environment of a process whose GStreamer threads may be reading it.
//
// Usage: audio_default_output_probe <bundle> <latency>:<sound>...
// Prints for each sound "<latency>:<sound> played <n>", the passes that completed out of three, or
// "<latency>:<sound> failed: <error>" when the sound could not be set; exits 0 when it could ask.
#include <gst/gst.h>

#include <cstdio>
#include <optional>
#include <string>

#include "plugins/audio/audio_protocol.h"
#include "tests/plugins/audio/support/audio_rig.h"

namespace {

namespace method = tokbell::audio_protocol::method;
namespace key = tokbell::audio_protocol::key;

constexpr int kPasses = 3;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <bundle> <latency>:<sound>...\n", argv[0]);
    return 2;
  }
  gst_init(nullptr, nullptr);
  {
    tbtest::audio::AudioRig rig(argv[1], std::nullopt);
    for (int i = 2; i < argc; ++i) {
      const std::string item = argv[i];
      const auto colon = item.find(':');
      if (colon == std::string::npos) return 2;
      const std::string id = "p" + std::to_string(i);
      const auto created = rig.callPlayer(method::kCreate, id, {{key::kLatency, item.substr(0, colon)}});
      const auto loaded = rig.callPlayer(method::kSetSource, id, {{key::kPath, item.substr(colon + 1)}});
      if (!created || !created->ok || !loaded || !loaded->ok) {
        const std::string why = !loaded ? "no answer" : loaded->error;
        std::printf("%s failed: %s\n", item.c_str(), why.c_str());
        continue;
      }
      int played = 0;
      for (int pass = 0; pass < kPasses; ++pass) {
        const auto resumed = rig.callPlayer(method::kResume, id);
        if (!resumed || !resumed->ok || !rig.waitForState(id, "completed")) break;
        ++played;
      }
      std::printf("%s played %d\n", item.c_str(), played);
    }
  }
  gst_deinit();
  return 0;
}
