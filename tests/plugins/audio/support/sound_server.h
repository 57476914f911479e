// A private sound server with one null sink, for tests and benchmarks that need a real one: PulseAudio, or
// PipeWire with its session manager and its PulseAudio server (the desktop's default on Debian 12).
//
// The servers run in a temporary folder of their own, read no configuration of the machine's user, and die
// with the process that started them. Clients reach either kind the same way, through its PulseAudio
// socket: programs a test starts get it in their environment (clientEnvironment()); the test process itself
// gets PULSE_SERVER while the object lives (the previous value comes back afterwards), so a server must be
// made before any thread of the test that might read the environment is started.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/display_servers.h"
#include "tests/support/temp_dir.h"

namespace tbtest::audio {

enum class SoundServerKind { pulseaudio, pipewire };

const char* toText(SoundServerKind kind);

class SoundServer {
 public:
  // The null sink everything plays to by default; its monitor source records what was played.
  static constexpr const char* kSinkName = "tokbell_null";

  // Starts the server and waits until its sink takes streams; check running() before relying on it.
  explicit SoundServer(SoundServerKind kind = SoundServerKind::pulseaudio);
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;
  ~SoundServer();

  SoundServerKind kind() const { return kind_; }
  bool running() const { return running_; }
  const std::string& startError() const { return start_error_; }
  // The server address clients connect to, "unix:<socket>"; it stays the same across a restart.
  std::string address() const;
  static std::string monitorName() { return std::string(kSinkName) + ".monitor"; }
  // What a program started by the test needs to play to this server and to nothing of the machine.
  Environment clientEnvironment() const;

  // Ends the server's processes, as when the sound server goes away under its clients.
  void stop();
  // Starts it again on the same address, with a fresh null sink; false (startError() says why) when not.
  bool start();
  // Stops the server's processes where they are (SIGSTOP) and lets them go on (SIGCONT): a server that
  // still takes connections on its socket but answers nothing, as one that hangs does.
  void freeze();
  void thaw();

 private:
  bool startPulseAudio();
  bool startPipeWire();
  std::unique_ptr<ChildProcess> startProcess(std::vector<std::string> argv, const std::string& name,
                                             const Environment& environment);
  // Loads the null sink through the server's own PulseAudio interface and makes it the default.
  bool addNullSink();

  SoundServerKind kind_;
  TempDir dir_{"tokbell-sound"};
  std::unique_ptr<SessionBus> bus_;                       // PipeWire's session manager needs one
  std::vector<std::unique_ptr<ChildProcess>> processes_;  // in the order started
  bool running_ = false;
  bool frozen_ = false;
  std::string start_error_;
  bool named_in_environment_ = false;        // this server is the process's PULSE_SERVER
  std::optional<std::string> saved_server_;  // PULSE_SERVER before this server replaced it
};

}  // namespace tbtest::audio
