// The application data directory provider: the folder under the user's data home that holds our files.
//
// Implements:
//  - the data home: XDG_DATA_HOME when set and not empty, else HOME/.local/share; with neither, the
//    error kHomeNotSetMessage;
//  - the application id of GIO's default application, GIO opened at run time by "libgio-2.0.so" and,
//    failing that, "libgio-2.0.so.0"; kept once found, asked again while none is found;
//  - the executable's name: /proc/self/exe with all links followed, last component, extension dropped;
//    worked out once (as a later step of the UI loop) and kept;
//  - the folder: A = data home / (id, or the executable's name without one) when A exists; otherwise
//    B = data home / executable's name when B exists; otherwise A, created with its parents (as a
//    later step of the UI loop).
// Everything runs on the UI loop; the folder is looked up afresh on every call.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/path_provider/library/application_id.h"
#include "plugins/path_provider/library/data_home.h"
#include "plugins/path_provider/library/executable_name.h"
#include "toolkit/async/future.h"

namespace tokbell {

class PathProvider : public std::enable_shared_from_this<PathProvider> {
 public:
  // Where the provider looks; the defaults are the program's, tests point them elsewhere.
  struct Sources {
    std::vector<std::string> gio_library_names = kGioLibraryNames;
    std::filesystem::path executable_link = kSelfExecutableLink;
  };

  explicit PathProvider(Sources sources);
  PathProvider() : PathProvider(Sources{}) {}

  // Installs the process-wide provider; a second call keeps the first one and what it found.
  static void registerWith();
  // The installed provider, or nullptr before registerWith().
  static std::shared_ptr<PathProvider> installed();
  // Replaces the installed provider (nullptr uninstalls), so a test starts without remembered names.
  static void installForTesting(std::shared_ptr<PathProvider> provider);

  // The application data directory, created when neither candidate exists.
  tk::Future<std::filesystem::path> applicationDataDirectory();

 private:
  tk::Future<std::string> executableName();
  tk::Future<std::filesystem::path> chooseAmong(const std::filesystem::path& data_home,
                                                const std::optional<std::string>& id,
                                                const std::string& name);

  Sources sources_;
  ApplicationIdQuery application_id_;
  std::optional<std::string> executable_name_;
  // The name lookup in flight, shared by the calls that arrive meanwhile.
  std::optional<tk::Future<std::string>> pending_executable_name_;
};

}  // namespace tokbell
