// Small sound files made at run time: a sine tone as WAV, and files that must fail in telling ways.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tokbell::audio::testing {

inline constexpr int kTestSampleRate = 48000;

// The bytes of a mono 16-bit PCM WAV holding a quiet sine tone of `length`.
std::string sineWave(std::chrono::milliseconds length, double frequency_hz = 440.0);

// Encodes the WAV `wav` as an MP3 `mp3` with GStreamer's LAME encoder; false when that is not installed or
// fails.
bool encodeMp3(const std::filesystem::path& wav, const std::filesystem::path& mp3);

// A well-formed AMR-NB stream: GStreamer recognises it, but has no decoder for it without extra plugins.
std::string amrStream(int frames = 50);

// True when some installed decoder accepts AMR, so amrStream() would play.
bool amrDecoderInstalled();

}  // namespace tokbell::audio::testing
