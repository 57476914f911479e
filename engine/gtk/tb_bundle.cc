// Bundle paths from /proc/self/exe, so a link to the executable still finds the real bundle.
#include "engine/gtk/tb_bundle.h"

#include <glib.h>

namespace tb {

std::string executableDir() {
  // The kernel gives the resolved path of the executable; a symlink the user started it through is followed.
  g_autofree gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
  if (executable == nullptr) return {};
  g_autofree gchar* dir = g_path_get_dirname(executable);
  return dir;
}

std::string applicationLibraryPath() {
  g_autofree gchar* path = g_build_filename(executableDir().c_str(), "lib", "libtokbell_core.so", nullptr);
  return path;
}

std::string assetBundleDir() {
  g_autofree gchar* path = g_build_filename(executableDir().c_str(), "data", nullptr);
  return path;
}

}  // namespace tb
