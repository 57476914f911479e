// Followed link by link: resolving the whole path stops short at a missing target.
#include "plugins/preferences/library/link_chain.h"

#include <system_error>

namespace tokbell {

namespace fs = std::filesystem;

std::vector<fs::path> linkChain(const fs::path& file) {
  std::vector<fs::path> chain{file};
  // As many links as the kernel follows before it gives up on a loop.
  for (int links = 0; links < 40; ++links) {
    const fs::path path = chain.back();
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return chain;
    const fs::path next = fs::read_symlink(path, error);
    if (error) return {file};
    chain.push_back(next.is_absolute() ? next : path.parent_path() / next);
  }
  return {file};
}

fs::path linkTarget(const fs::path& file) {
  return linkChain(file).back();
}

}  // namespace tokbell
