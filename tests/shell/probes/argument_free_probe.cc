// Preloaded into the shell: follows every string vector copied from one whose first string is the marker in
// TB_ARGUMENT_PROBE_MARKER, and appends "copied N" / "freed N" to the file named by TB_ARGUMENT_PROBE_REPORT
// (N counts the copies in order), so a test sees that each copy of the kept arguments is freed exactly once.
#include <dlfcn.h>
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<gchar**>& followed() {
  static std::vector<gchar**> vectors;
  return vectors;
}

void report(const std::string& line) {
  const char* path = g_getenv("TB_ARGUMENT_PROBE_REPORT");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) < 0) {
  }
  close(fd);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) gchar** g_strdupv(gchar** source) {
  static auto real = reinterpret_cast<gchar** (*)(gchar**)>(dlsym(RTLD_NEXT, "g_strdupv"));
  gchar** copy = real(source);
  const char* marker = g_getenv("TB_ARGUMENT_PROBE_MARKER");
  if (copy != nullptr && marker != nullptr && source[0] != nullptr && std::strcmp(source[0], marker) == 0) {
    followed().push_back(copy);
    report("copied " + std::to_string(followed().size() - 1));
  }
  return copy;
}

extern "C" __attribute__((visibility("default"))) void g_strfreev(gchar** vector) {
  static auto real = reinterpret_cast<void (*)(gchar**)>(dlsym(RTLD_NEXT, "g_strfreev"));
  auto& vectors = followed();
  for (size_t i = 0; i < vectors.size(); ++i) {
    if (vectors[i] == vector && vector != nullptr) {
      report("freed " + std::to_string(i));
      vectors[i] = nullptr;  // freed: an address reused later is not this copy any more
    }
  }
  real(vector);
}
