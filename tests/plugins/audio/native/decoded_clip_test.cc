// The decoded clips' cache and positions, on real files in a temporary folder.
#include "plugins/audio/native/decoded_clip.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/plugins/audio/support/test_sounds.h"
#include "tests/support/temp_dir.h"

namespace {

using tbtest::TempDir;
using tokbell::audio::ClipCache;
using tokbell::audio::ClipRef;
using tokbell::audio::DecodedClip;
namespace sounds = tbtest::audio;

// A clip of `count` buffers of 10 ms each, from 0 on.
ClipRef clipOf(int count) {
  std::vector<GstBuffer*> buffers;
  for (int i = 0; i < count; ++i) {
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 882, nullptr);
    GST_BUFFER_PTS(buffer) = i * 10 * GST_MSECOND;
    GST_BUFFER_DURATION(buffer) = 10 * GST_MSECOND;
    buffers.push_back(buffer);
  }
  return std::make_shared<const DecodedClip>(gst_caps_new_empty_simple("audio/x-raw"), std::move(buffers));
}

class DecodedClipTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

  void SetUp() override { write("music/knock.wav", "first sound"); }

  void write(const std::string& relative, const std::string& bytes) const {
    sounds::writeAsset(bundle.path(), relative, bytes);
  }
  std::filesystem::path file() const { return sounds::assetPath(bundle.path(), "music/knock.wav"); }

  TempDir bundle;
  ClipCache cache;
};

struct PositionCase {
  const char* name;
  GstClockTime position;
  std::size_t buffer;
};

// Checks that a seek position finds the buffer that sounds at it.
TEST_F(DecodedClipTest, PositionFindsTheBufferSoundingThere) {
  const ClipRef clip = clipOf(3);
  const PositionCase cases[] = {
      {"the start", 0, 0},
      {"inside the first buffer", 9 * GST_MSECOND, 0},
      {"where the second begins", 10 * GST_MSECOND, 1},
      {"inside the last", 25 * GST_MSECOND, 2},
      {"the end", 30 * GST_MSECOND, 3},
      {"past the end", GST_SECOND, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clip->bufferAt(c.position), c.buffer);
  }
}

// Checks that a clip is found again for an unchanged file, the same clip for every player.
TEST_F(DecodedClipTest, UnchangedFileFindsItsClip) {
  const ClipRef clip = clipOf(1);
  cache.remember(file(), ClipCache::stampOf(file()), clip);
  EXPECT_EQ(cache.find(file(), ClipCache::stampOf(file())), clip);
  EXPECT_EQ(cache.find(file(), ClipCache::stampOf(file())), clip) << "found again, not used up";
  EXPECT_EQ(cache.find(sounds::assetPath(bundle.path(), "music/other.wav"), ClipCache::stampOf(file())),
            nullptr)
      << "another file's name finds nothing";
}

// Checks that a file that changed after its decoding started, in any way, finds no clip.
TEST_F(DecodedClipTest, ChangedOrMissingFileFindsNothing) {
  const struct {
    const char* name;
    void (*change)(const DecodedClipTest&);
  } cases[] = {
      {"rewritten, same length", [](const DecodedClipTest& t) { t.write("music/knock.wav", "other sound"); }},
      {"rewritten, longer",
       [](const DecodedClipTest& t) { t.write("music/knock.wav", "a much longer sound than before"); }},
      {"replaced by another file",
       [](const DecodedClipTest& t) {
         t.write("music/new.wav", "first sound");
         std::filesystem::rename(sounds::assetPath(t.bundle.path(), "music/new.wav"), t.file());
       }},
      {"removed", [](const DecodedClipTest& t) { std::filesystem::remove(t.file()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("music/knock.wav", "first sound");
    const ClipRef clip = clipOf(1);
    const ClipCache::FileStamp decoded_from = ClipCache::stampOf(file());
    cache.remember(file(), decoded_from, clip);
    c.change(*this);
    EXPECT_EQ(cache.find(file(), ClipCache::stampOf(file())), nullptr);
  }
}

// Checks that the cache keeps no clip alive by itself: once no player holds it, it is gone.
TEST_F(DecodedClipTest, ClipNobodyHoldsIsNotKept) {
  ClipRef clip = clipOf(1);
  const std::weak_ptr<const DecodedClip> watch = clip;
  cache.remember(file(), ClipCache::stampOf(file()), clip);
  clip.reset();
  EXPECT_TRUE(watch.expired()) << "the cache held the clip";
  EXPECT_EQ(cache.find(file(), ClipCache::stampOf(file())), nullptr);
}

}  // namespace
