// A host for tests: the engine's calls on a fake clock, with the engine's real messenger and no window.
#pragma once

#include <filesystem>

#include "engine/core/tb_messenger-private.h"
#include "engine/core/tb_plugin_registrar-private.h"
#include "toolkit/loop/fake_loop.h"

namespace tk::testing {

class HeadlessHost {
 public:
  // Attaches itself as the library's host and installs its fake clock as the UI loop.
  explicit HeadlessHost(std::filesystem::path asset_dir = {});
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;
  ~HeadlessHost();

  FakeLoop& loop() { return loop_; }
  // (transfer none) the messenger that native plugins under test install their handlers on.
  TbMessenger* messenger() { return messenger_; }
  // (transfer full) a registrar for a native plugin under test, as the view would give it.
  TbPluginRegistrar* newRegistrar(const char* plugin_name);
  const std::filesystem::path& assetDir() const { return asset_dir_; }

  // Moves the fake clock forward by `by`, running what falls due.
  void pump(Duration by);

 private:
  static const TbHostApi kApi;

  FakeLoop loop_;
  std::filesystem::path asset_dir_;
  TbMessenger* messenger_ = nullptr;
};

}  // namespace tk::testing
