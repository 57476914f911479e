// Sound paths are relative to the bundle's "assets/" folder; anything that leaves it is refused.
#include "plugins/audio/native/sound_path.h"

#include "plugins/audio/audio_protocol.h"

namespace tokbell::audio {

std::optional<std::filesystem::path> resolveSoundPath(const std::filesystem::path& asset_dir,
                                                      std::string_view path) {
  // A NUL would cut the name short where the file is opened, naming another file than the one checked.
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  const std::filesystem::path relative(path);
  if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return std::nullopt;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  return asset_dir / audio_protocol::kAssetFolder / relative;
}

}  // namespace tokbell::audio
