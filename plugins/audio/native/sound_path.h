// Where a sound named by the library lives: below the bundle's "assets/" folder, and nowhere else.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tokbell::audio {

// "<asset_dir>/assets/<path>", or nothing when `path` is empty, absolute, climbs out with ".." or holds a
// NUL.
std::optional<std::filesystem::path> resolveSoundPath(const std::filesystem::path& asset_dir,
                                                      std::string_view path);

}  // namespace tokbell::audio
