// The app on the headless host: a temporary data home, a recorder on the audio channel, helpers to read both.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/home/my_home_page.h"
#include "tests/support/channel_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "toolkit/testing/headless_host.h"

namespace tokbell::testing {

using tk::testing::HeadlessHost;
using tk::testing::kFrameInterval;

// Answers every audio call with success and keeps them as "tap:create low", "mantra:setReleaseMode loop", ...
class AudioRecorder {
 public:
  void attach(TbMessenger* messenger);
  // Calls since the last take, in order.
  std::vector<std::string> take();

 private:
  tbtest::ChannelRecorder channel_;
  std::size_t taken_ = 0;
  std::map<std::string, std::string> names_;  // player id -> "tap" / "mantra", by creation order
};

class AppTest : public ::testing::Test {
 protected:
  AppTest();
  ~AppTest() override;

  // Installs the services and runs MyApp; `frames` frames follow.
  void start();
  // Drops the app and the store as a restart of the program would, keeping the data home.
  void restart();

  HomePageState& home();
  std::filesystem::path preferencesFile() const;
  // The stored preferences as the file holds them now ({} when there is no file).
  nlohmann::json storedPreferences() const;
  void writePreferences(const std::string& text);
  void tapWoodblock();
  void tapKey(const std::string& key);
  std::string meritText();
  // Pumps `duration` and returns the lines printed meanwhile.
  std::vector<std::string> pumpLines(tk::Duration duration);
  // Runs the real GLib context (where an HTTP transfer lives) and the fake clock, a frame per turn, until
  // `done`.
  void runUntil(const std::function<bool()>& done);

  tbtest::TempDir data_home_{"tokbell-app"};
  std::unique_ptr<HeadlessHost> host_;
  AudioRecorder audio_;
};

}  // namespace tokbell::testing
