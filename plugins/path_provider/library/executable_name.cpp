// Resolves the executable's link and names it the way its data folder is named.
#include "plugins/path_provider/library/executable_name.h"

#include <system_error>

namespace tokbell {

std::string withoutExtension(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string::npos || dot == 0) return file_name;
  return file_name.substr(0, dot);
}

tk::Result<std::string> executableName(const std::filesystem::path& link) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(link, error);
  if (error) return tk::Error{"cannot resolve the executable " + link.string() + ": " + error.message()};
  return withoutExtension(target.filename().string());
}

}  // namespace tokbell
