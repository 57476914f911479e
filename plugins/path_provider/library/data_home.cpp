// The data home from the environment, following the XDG base directory rule.
#include "plugins/path_provider/library/data_home.h"

#include <cstdlib>
#include <string_view>

namespace tokbell {

namespace {

bool isSetAndNotEmpty(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

tk::Result<std::filesystem::path> dataHome() {
  const char* xdg_data_home = std::getenv("XDG_DATA_HOME");
  if (isSetAndNotEmpty(xdg_data_home)) return std::filesystem::path(xdg_data_home);
  const char* home = std::getenv("HOME");
  if (isSetAndNotEmpty(home)) return std::filesystem::path(home) / ".local" / "share";
  return tk::Error{kHomeNotSetMessage};
}

}  // namespace tokbell
