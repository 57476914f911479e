// The preferences file: its name, the prefix of our members, and its text form.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "toolkit/async/future.h"

namespace tokbell {

// Fixed for every build: changing either loses every user's stored values.
inline constexpr char kPreferencesFileName[] = "preferences.json";
inline constexpr char kPreferenceKeyPrefix[] = "tokbell.";

// Every top-level member of the file, ours and foreign ones, in insertion order.
using FileImage = nlohmann::ordered_json;

// The image held by `file`: no file, an empty file or JSON that is not an object give an empty image;
// unreadable bytes, text that is not UTF-8 and text that is not JSON are errors.
tk::Result<FileImage> readFileImage(const std::filesystem::path& file);

// Compact JSON: no whitespace between tokens, no trailing newline.
std::string encodeFileImage(const FileImage& image);

}  // namespace tokbell
