// Temporary folders under the system's temporary directory.
#include "tests/support/temp_dir.h"

#include <glib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tbtest {

TempDir::TempDir(const std::string& prefix) {
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* made = g_dir_make_tmp((prefix + "-XXXXXX").c_str(), &error);
  // GLib returns null and fills error on failure; the message is copied into the exception before
  // error is freed.
  if (made == nullptr)
    throw std::runtime_error(std::string("cannot make a temporary folder: ") + error->message);
  path_ = made;
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that did not open inserts nothing, leaving the text empty.
  text << in.rdbuf();
  return text.str();
}

}  // namespace tbtest
