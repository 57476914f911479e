// The application id of the process's default GApplication, asked through GIO opened at run time.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tokbell {

// The development name first, then the run-time name that every installed GIO has.
inline const std::vector<std::string> kGioLibraryNames{"libgio-2.0.so", "libgio-2.0.so.0"};

// GIO is opened by file name rather than linked, so the store works in a process without GIO and names
// its directory after the shell's application object when there is one.
class ApplicationIdQuery {
 public:
  explicit ApplicationIdQuery(std::vector<std::string> gio_library_names = kGioLibraryNames);

  // The id, or nothing when GIO cannot be opened, there is no default application or it has no id.
  // Once found the id is kept; while none is found every call asks again, since the shell may set its
  // application up later.
  std::optional<std::string> get();

 private:
  std::optional<std::string> askGio() const;

  std::vector<std::string> gio_library_names_;
  std::optional<std::string> found_;
};

}  // namespace tokbell
