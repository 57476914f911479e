// One source per process; the record is read in a task of the UI loop, so callers never wait inside the call.
#include "plugins/version_source/library/version_source.h"

#include <glib.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/codec/json_reader.h"

namespace tokbell {

namespace {

struct Source {
  std::filesystem::path record;
  std::optional<std::string> remembered;
  // The read in progress, shared by every call made meanwhile.
  std::optional<tk::Future<std::string>> pending;
};

// Shared with the tasks in flight, so re-installing cannot let an old read answer for the new source.
std::shared_ptr<Source>& installed() {
  static std::shared_ptr<Source> source;
  return source;
}

tk::Result<std::string> readRecord(const std::filesystem::path& record) {
  g_autofree gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(record.c_str(), &contents, &length, nullptr)) return std::string();
  const tb::codec::JsonRead read = tb::codec::readJson(std::string_view(contents, length));
  if (!read.document || !read.document->is_object()) return std::string();
  const nlohmann::json& document = *read.document;
  const auto version = document.find("version");
  if (version == document.end() || version->is_null()) return std::string();
  if (version->is_string()) return version->get<std::string>();
  return tk::Error{"The version record's \"version\" is neither text nor null: " + version->dump()};
}

}  // namespace

void VersionSource::registerWith() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot locate the running executable: " + error.message());
  registerForTesting(executable.parent_path() / kRecordPath);
}

void VersionSource::registerForTesting(std::filesystem::path record) {
  installed() = std::make_shared<Source>(Source{std::move(record), std::nullopt, std::nullopt});
}

tk::Future<std::string> VersionSource::installedVersion() {
  const std::shared_ptr<Source> source = installed();
  if (!source) return tk::Future<std::string>::failed({"VersionSource is not installed"});
  if (source->remembered) return tk::Future<std::string>::ready(*source->remembered);
  if (source->pending) return *source->pending;

  tk::Promise<std::string> answer;
  source->pending = answer.future();
  tk::uiLoop().post([source, answer]() mutable {
    tk::Result<std::string> version = readRecord(source->record);
    source->pending.reset();
    if (version.ok()) source->remembered = version.value();
    answer.complete(std::move(version));
  });
  return answer.future();
}

}  // namespace tokbell
