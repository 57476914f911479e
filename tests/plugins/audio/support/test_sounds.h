// Small sound files made at run time (a sine tone as WAV, and files that must fail in telling ways), and
// where a bundle folder keeps them.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tbtest::audio {

inline constexpr int kTestSampleRate = 48000;

// Where the plugin finds the sound the library names `relative`, in the bundle folder `bundle`:
// "<bundle>/assets/<relative>".
std::filesystem::path assetPath(const std::filesystem::path& bundle, const std::string& relative);
// Writes `bytes` to assetPath(bundle, relative), making its folders.
void writeAsset(const std::filesystem::path& bundle, const std::string& relative, const std::string& bytes);

// The bytes of a mono 16-bit PCM WAV holding a sine tone of `length`, at `amplitude` of full scale (the
// default is quiet, but far above a monitor's threshold of sound).
std::string sineWave(std::chrono::milliseconds length, double frequency_hz = 440.0, double amplitude = 0.2);

// Encodes the WAV `wav` into `out` with the GStreamer elements `encoder` (as gst-launch writes them, say
// "lamemp3enc" or "vorbisenc ! oggmux"); false when one is not installed or encoding fails.
bool encodeSound(const std::filesystem::path& wav, const std::filesystem::path& out,
                 const std::string& encoder);

// Encodes the WAV `wav` (mono, 48 kHz, `samples` long) into an MP3 at `out` that says in a LAME header how
// much its encoder added at either end, as encoders write it and the app's own sounds have it, so that a
// decoder plays exactly `samples`; false when the encoder is not installed or encoding fails.
bool encodeGaplessMp3(const std::filesystem::path& wav, std::size_t samples,
                      const std::filesystem::path& out);

// A well-formed AMR-NB stream: GStreamer recognises it, but has no decoder for it without extra plugins.
std::string amrStream(int frames = 50);

// True when some installed decoder accepts AMR, so amrStream() would play.
bool amrDecoderInstalled();

}  // namespace tbtest::audio
