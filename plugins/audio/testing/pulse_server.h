// A private PulseAudio server with one null sink, for tests and benchmarks that need a real sound server.
//
// The daemon runs in its own temporary folder, is killed with the process that made it, and is the
// process's PULSE_SERVER while the object lives (the previous value comes back afterwards).
#pragma once

#include <glib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tokbell::audio::testing {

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
  std::string address() const { return "unix:" + socket_.string(); }
  static std::string monitorName() { return std::string(kSinkName) + ".monitor"; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path socket_;
  GPid pid_ = 0;
  bool running_ = false;
  std::string start_error_;
  std::optional<std::string> saved_server_;  // PULSE_SERVER before this server replaced it
};

}  // namespace tokbell::audio::testing
