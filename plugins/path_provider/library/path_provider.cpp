// Chooses and creates the application data directory, one UI-loop step at a time.
#include "plugins/path_provider/library/path_provider.h"

#include <system_error>

namespace tokbell {

namespace fs = std::filesystem;

namespace {

// Returns a reference to a static made on first use, so callers can assign through it to install
// or replace the provider.
std::shared_ptr<PathProvider>& installedProvider() {
  static std::shared_ptr<PathProvider> provider;
  return provider;
}

bool isDirectory(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

}  // namespace

// application_id_ reads sources_, not the moved-from parameter, so sources_ must stay declared
// before it.
PathProvider::PathProvider(Sources sources)
    : sources_(std::move(sources)), application_id_(sources_.gio_library_names) {}

void PathProvider::registerWith() {
  if (!installedProvider()) installedProvider() = std::make_shared<PathProvider>();
}

std::shared_ptr<PathProvider> PathProvider::installed() {
  return installedProvider();
}

void PathProvider::installForTesting(std::shared_ptr<PathProvider> provider) {
  installedProvider() = std::move(provider);
}

// The provider must be owned by a shared_ptr, or shared_from_this() throws. Home and id are read
// now and carried along, while `self` keeps the provider alive until the name arrives, even if
// another one is installed meanwhile.
tk::Future<fs::path> PathProvider::applicationDataDirectory() {
  const tk::Result<fs::path> home = dataHome();
  if (!home.ok()) return tk::Future<fs::path>::failed(home.error());
  const std::optional<std::string> id = application_id_.get();
  auto self = shared_from_this();
  return executableName().then(
      [self, home = home.value(), id](const std::string& name) { return self->chooseAmong(home, id, name); });
}

tk::Future<std::string> PathProvider::executableName() {
  if (executable_name_) return tk::Future<std::string>::ready(*executable_name_);
  if (pending_executable_name_) return *pending_executable_name_;
  tk::Promise<std::string> promise;
  // Stored before the task is posted, so calls made until it runs share this lookup.
  pending_executable_name_ = promise.future();
  auto self = shared_from_this();
  tk::uiLoop().post([self, promise]() mutable {
    // Cleared before completing, so a call after a failure starts a new lookup instead of getting
    // the old error.
    self->pending_executable_name_.reset();
    // The qualifier selects the free function; the plain name would find this member.
    tk::Result<std::string> name = tokbell::executableName(self->sources_.executable_link);
    // A failure is not kept: the next lookup tries again.
    if (name.ok()) self->executable_name_ = name.value();
    promise.complete(std::move(name));
  });
  return promise.future();
}

tk::Future<fs::path> PathProvider::chooseAmong(const fs::path& data_home,
                                               const std::optional<std::string>& id,
                                               const std::string& name) {
  // With id "org.example.App" and name "app", an existing "app" folder is used only if
  // "org.example.App" is not a directory; if neither exists, "org.example.App" is created. Without
  // an id both candidates are the same path.
  const fs::path named_after_id = data_home / id.value_or(name);
  if (isDirectory(named_after_id)) return tk::Future<fs::path>::ready(named_after_id);
  const fs::path named_after_executable = data_home / name;
  if (isDirectory(named_after_executable)) return tk::Future<fs::path>::ready(named_after_executable);

  tk::Promise<fs::path> created;
  tk::uiLoop().post([created, named_after_id]() mutable {
    std::error_code error;
    fs::create_directories(named_after_id, error);
    // Success is judged by the directory being there, so one that appeared since the first check
    // is accepted too.
    if (error || !isDirectory(named_after_id)) {
      const std::string reason = error ? error.message() : "a file of that name is in the way";
      return created.fail(
          tk::Error{"cannot create the directory " + named_after_id.string() + ": " + reason});
    }
    created.resolve(named_after_id);
  });
  return created.future();
}

}  // namespace tokbell
