// A private PulseAudio server with one null sink, for tests and benchmarks that need a real sound server.
//
// The daemon runs in a temporary folder of its own, dies with the process that started it, and is the
// process's PULSE_SERVER while the object lives (the previous value comes back afterwards).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace tbtest::audio {

class PulseServer {
 public:
  // The null sink everything plays to by default; its monitor source records what was played.
  static constexpr const char* kSinkName = "tokbell_null";

  // Starts the daemon and waits until it takes connections; check running() before relying on it.
  PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;
  ~PulseServer();

  bool running() const { return running_; }
  const std::string& startError() const { return start_error_; }
  // The server address clients connect to, "unix:<socket>".
  std::string address() const { return "unix:" + (dir_ / "native").string(); }
  static std::string monitorName() { return std::string(kSinkName) + ".monitor"; }

 private:
  TempDir dir_{"tokbell-pulse"};
  std::unique_ptr<ChildProcess> process_;
  bool running_ = false;
  std::string start_error_;
  std::optional<std::string> saved_server_;  // PULSE_SERVER before this server replaced it
};

}  // namespace tbtest::audio
