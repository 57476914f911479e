// Byte-exact file formats written by hand, so the tests need no sound files of their own.
#include "tests/plugins/audio/support/test_sounds.h"

#include <gst/gst.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>

#include "tests/support/wait.h"

namespace tbtest::audio {

namespace {

// Puts the least significant byte first: 48000 (0xBB80) in four bytes becomes 80 BB 00 00. `bytes`
// must not exceed 4, as shifting a 32-bit value further is undefined.
void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::filesystem::path assetPath(const std::filesystem::path& bundle, const std::string& relative) {
  return bundle / "assets" / relative;
}

void writeAsset(const std::filesystem::path& bundle, const std::string& relative, const std::string& bytes) {
  const auto file = assetPath(bundle, relative);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string sineWave(std::chrono::milliseconds length, double frequency_hz, double amplitude) {
  const std::uint32_t samples = static_cast<std::uint32_t>(kTestSampleRate * length.count() / 1000);
  const std::uint32_t data_bytes = samples * 2;
  std::string wav;
  wav += "RIFF";
  appendLittleEndian(wav, 36 + data_bytes, 4);
  wav += "WAVEfmt ";
  appendLittleEndian(wav, 16, 4);                   // format chunk size
  appendLittleEndian(wav, 1, 2);                    // PCM
  appendLittleEndian(wav, 1, 2);                    // mono
  appendLittleEndian(wav, kTestSampleRate, 4);      // sample rate
  appendLittleEndian(wav, kTestSampleRate * 2, 4);  // bytes per second
  appendLittleEndian(wav, 2, 2);                    // bytes per frame
  appendLittleEndian(wav, 16, 2);                   // bits per sample
  wav += "data";
  appendLittleEndian(wav, data_bytes, 4);
  for (std::uint32_t i = 0; i < samples; ++i) {
    const double value = amplitude * std::sin(2 * std::numbers::pi * frequency_hz * i / kTestSampleRate);
    appendLittleEndian(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)), 2);
  }
  return wav;
}

bool encodeSound(const std::filesystem::path& wav, const std::filesystem::path& out,
                 const std::string& encoder) {
  const std::string description =
      "filesrc name=in ! wavparse ! audioconvert ! " + encoder + " ! filesink name=out";
  g_autoptr(GError) error = nullptr;
  g_autoptr(GstElement) pipeline =
      gst_parse_launch_full(description.c_str(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error);
  // The fatal-errors flag makes a description naming a missing element fail here, instead of
  // returning a partly built pipeline.
  if (!pipeline || error) return false;
  g_autoptr(GstElement) in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
  g_autoptr(GstElement) sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  // Setting the paths as properties keeps them out of the parsed description, where spaces or
  // quotes would need escaping. Both must be set before the pipeline starts, since the elements
  // open their files then.
  g_object_set(in, "location", wav.c_str(), nullptr);
  g_object_set(sink, "location", out.c_str(), nullptr);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  g_autoptr(GstBus) bus = gst_element_get_bus(pipeline);
  // End of stream means the encoder and muxer have flushed their last data to the file sink. If
  // the limit passes first, `end` is null and the result is false.
  g_autoptr(GstMessage) end = gst_bus_timed_pop_filtered(
      bus, std::chrono::duration_cast<std::chrono::nanoseconds>(kWaitLimit).count(),
      static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  // A pipeline must be back in the NULL state before its last reference goes. This also closes the
  // output file, so it is complete when true is returned.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  return end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
}

namespace {

// The length of the MPEG-1 Layer III frame whose header starts at `header`, 0 when it is no such header.
std::size_t frameLength(const unsigned char* header) {
  static constexpr int kKilobits[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kRates[] = {44100, 48000, 32000, 0};
  if (header[0] != 0xff || (header[1] & 0xfe) != 0xfa) return 0;
  const int kilobits = kKilobits[header[2] >> 4];
  const int rate = kRates[(header[2] >> 2) & 3];
  if (!kilobits || !rate) return 0;
  const auto padding = static_cast<std::size_t>((header[2] >> 1) & 1);
  return 144 * static_cast<std::size_t>(kilobits) * 1000 / static_cast<std::size_t>(rate) + padding;
}

}  // namespace

bool encodeGaplessMp3(const std::filesystem::path& wav, std::size_t samples,
                      const std::filesystem::path& out) {
  if (!encodeSound(wav, out, "lamemp3enc")) return false;
  std::string stream;
  {
    std::ifstream in(out, std::ios::binary);
    stream.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t frames = 0;
  for (std::size_t at = 0; at + 4 <= stream.size(); ++frames) {
    const std::size_t length = frameLength(reinterpret_cast<const unsigned char*>(stream.data() + at));
    if (!length) return false;
    at += length;
  }
  // LAME's own delay in front; the padding fills the last frame of 1152 samples.
  constexpr std::size_t kEncoderDelay = 576;
  if (frames * 1152 < kEncoderDelay + samples) return false;
  const std::size_t padding = frames * 1152 - kEncoderDelay - samples;

  // An "Info" frame (MPEG-1 Layer III, 128 kbit/s, 48 kHz, mono: 384 bytes) with the frame and byte counts
  // and a LAME tag, whose encoder delay and padding are 12 bits each, 21 bytes after "LAME".
  std::string info(384, '\0');
  info.replace(0, 4, "\xff\xfb\x94\xc0");
  auto putBigEndian = [&info](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) info[at + std::size_t(i)] = char((value >> (8 * (bytes - 1 - i))) & 0xff);
  };
  constexpr std::size_t kTag = 4 + 17;  // after the header and a mono frame's side information
  info.replace(kTag, 4, "Info");
  putBigEndian(kTag + 4, 3, 4);  // frames and bytes follow
  putBigEndian(kTag + 8, std::uint32_t(frames), 4);
  putBigEndian(kTag + 12, std::uint32_t(stream.size() + info.size()), 4);
  info.replace(kTag + 16, 9, "LAME3.100");
  putBigEndian(kTag + 16 + 21, std::uint32_t(kEncoderDelay << 12 | padding), 3);
  std::ofstream(out, std::ios::binary | std::ios::trunc) << info << stream;
  return true;
}

// Each frame is 32 bytes and lasts 20 ms, so the default 50 frames make one second in 6 + 50 * 32
// = 1606 bytes. A count of zero leaves just the header.
std::string amrStream(int frames) {
  std::string amr = "#!AMR\n";
  for (int i = 0; i < frames; ++i) {
    amr.push_back(static_cast<char>(0x3c));  // frame type 7 (12.2 kbit/s), quality bit set
    amr.append(31, '\0');                    // that frame type's 31 bytes of speech bits
  }
  return amr;
}

bool amrDecoderInstalled() {
  g_autoptr(GstCaps) caps = gst_caps_from_string("audio/AMR");
  GList* decoders =
      gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
  // FALSE asks for overlapping caps, not for a pad that accepts the whole set. The filtered list
  // holds its own references, so both lists are freed; an empty one is null, which the free
  // function accepts.
  GList* accepting = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
  const bool installed = accepting != nullptr;
  gst_plugin_feature_list_free(accepting);
  gst_plugin_feature_list_free(decoders);
  return installed;
}

}  // namespace tbtest::audio
