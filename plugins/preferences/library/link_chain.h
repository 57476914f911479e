// The symbolic links a preferences file is reached through, so the store writes where the content lives
// and hears whatever changes a link on the way or the file at its end.
#pragma once

#include <filesystem>
#include <vector>

namespace tokbell {

// `file`, then the target of each symbolic link in turn: the last path is the file that holds the content,
// also when it is not made yet. Just `file` when a link cannot be read or the links go round in a loop.
std::vector<std::filesystem::path> linkChain(const std::filesystem::path& file);

// The last path of linkChain(file): the file a rewrite replaces, so the link survives.
std::filesystem::path linkTarget(const std::filesystem::path& file);

}  // namespace tokbell
