// The installed version: the "version" member of the record shipped in the asset bundle beside the
// executable.
//
// clang-format off
//  [x] the executable's folder from /proc/self/exe (links resolved), the record at kRecordPath below it
//  [x] empty text when the record is missing, unreadable, not JSON, not an object, or has no or a null
//      "version"
//  [x] a failure when "version" is neither text nor null; a failure is not remembered
//  [x] the first successful answer remembered for the rest of the process; calls made while the record is
//      being read share that one read
//  [x] asynchronous: the answer always comes as a later task of the UI loop
// clang-format on
#pragma once

#include <filesystem>
#include <string>

#include "toolkit/async/future.h"

namespace tokbell {

class VersionSource {
 public:
  VersionSource() = delete;

  // The record's place below the executable's folder; the build writes it there (cmake/settings.cmake).
  static constexpr const char* kRecordPath = "data/assets/version.json";

  // Installs the process-wide source. Throws std::runtime_error when the executable cannot be located.
  static void registerWith();

  // Fails, too, while no source is installed.
  static tk::Future<std::string> installedVersion();

  // Installs a source reading `record` instead, with nothing remembered yet.
  static void registerForTesting(std::filesystem::path record);
};

}  // namespace tokbell
