// Decoding and encoding the preferences file's JSON object.
#include "plugins/preferences/library/preferences_file.h"

#include <glib.h>

#include "plugins/preferences/library/atomic_file.h"

namespace tokbell {

tk::Result<FileImage> readFileImage(const std::filesystem::path& file) {
  tk::Result<std::optional<std::string>> bytes = readWholeFile(file);
  if (!bytes.ok()) return bytes.error();
  const std::optional<std::string>& text = bytes.value();
  if (!text || text->empty()) return FileImage::object();
  if (!g_utf8_validate_len(text->data(), text->size(), nullptr))
    return tk::Error{"the preferences file " + file.string() + " is not UTF-8 text"};
  FileImage decoded;
  try {
    decoded = FileImage::parse(*text);
  } catch (const FileImage::parse_error& error) {
    return tk::Error{"the preferences file " + file.string() + " is not JSON: " + error.what()};
  }
  if (!decoded.is_object()) return FileImage::object();
  return decoded;
}

std::string encodeFileImage(const FileImage& image) {
  // Every text in the image came from validated UTF-8 or from us, so nothing is ever replaced.
  return image.dump(-1, ' ', false, FileImage::error_handler_t::replace);
}

}  // namespace tokbell
