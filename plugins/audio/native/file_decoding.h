// The parts every pipeline that reads a sound file shares: the file's decoding and GStreamer's error text.
#pragma once

#include <filesystem>
#include <string>

#include "plugins/audio/native/gst_ref.h"

namespace tokbell::audio {

// A new element of `factory`, or null with `missing` set to the factory (when nothing is missing yet).
ElementRef makeElement(const char* factory, const char* name, std::string& missing);

// Adds filesrc ! typefind reading `file` to `bin`, then the audio parsers, demuxers and decoders its stream
// needs, and links the first decoded audio stream to `downstream`. Returns why it could not, or nothing.
std::string addFileDecoding(GstBin* bin, const std::filesystem::path& file, GstElement* downstream);

// The text of an error message, with the stream's type when a decoder is missing.
std::string errorText(GstMessage* message);

}  // namespace tokbell::audio
