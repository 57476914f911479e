// A server is ready once its PulseAudio socket takes a connection and its null sink is the default; a socket
// file alone may still be unbound, and PipeWire's default sink waits for its session manager.
#include "tests/plugins/audio/support/sound_server.h"

#include <glib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/support/command.h"
#include "tests/support/wait.h"

namespace tbtest::audio {

namespace {

bool acceptsConnections(const std::filesystem::path& socket_path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

}  // namespace

const char* toText(SoundServerKind kind) {
  return kind == SoundServerKind::pipewire ? "PipeWire" : "PulseAudio";
}

SoundServer::SoundServer(SoundServerKind kind) : kind_(kind) {
  if (!start()) return;
  if (const char* before = g_getenv("PULSE_SERVER")) saved_server_ = before;
  g_setenv("PULSE_SERVER", address().c_str(), TRUE);
  named_in_environment_ = true;
}

SoundServer::~SoundServer() {
  stop();
  if (!named_in_environment_) return;
  if (saved_server_)
    g_setenv("PULSE_SERVER", saved_server_->c_str(), TRUE);
  else
    g_unsetenv("PULSE_SERVER");
}

std::string SoundServer::address() const {
  // Where pipewire-pulse puts its socket in its runtime folder; PulseAudio is told to use the same.
  return "unix:" + (dir_.path() / "pulse" / "native").string();
}

Environment SoundServer::clientEnvironment() const {
  Environment environment;
  environment.set("PULSE_SERVER", address()).unset("PULSE_SINK").unset("PIPEWIRE_REMOTE");
  return environment;
}

std::unique_ptr<ChildProcess> SoundServer::startProcess(std::vector<std::string> argv,
                                                        const std::string& name,
                                                        const Environment& environment) {
  ChildProcess::Options options;
  options.argv = std::move(argv);
  options.environment = environment;
  options.output_dir = dir_.path();
  options.name = name;
  auto process = std::make_unique<ChildProcess>(std::move(options));
  if (!process->started()) start_error_ = name + " did not start: " + process->startError();
  return process;
}

bool SoundServer::start() {
  start_error_.clear();
  std::filesystem::create_directories(dir_.path() / "pulse");
  running_ = kind_ == SoundServerKind::pipewire ? startPipeWire() : startPulseAudio();
  if (!running_) stop();
  return running_;
}

void SoundServer::freeze() {
  for (const auto& process : processes_) kill(-process->pid(), SIGSTOP);
  frozen_ = true;
}

void SoundServer::thaw() {
  for (const auto& process : processes_) kill(-process->pid(), SIGCONT);
  frozen_ = false;
}

void SoundServer::stop() {
  // A stopped process would take its SIGTERM only when it goes on.
  if (frozen_) thaw();
  running_ = false;
  // The last started first: the PulseAudio server goes before the graph it plays to.
  while (!processes_.empty()) {
    processes_.back()->stop();
    processes_.pop_back();
  }
  bus_.reset();
}

bool SoundServer::startPulseAudio() {
  const std::string home = dir_.path().string();
  const auto socket_path = dir_.path() / "pulse" / "native";
  Environment environment;
  environment.set("HOME", home)
      .set("XDG_RUNTIME_DIR", home)
      .set("XDG_CONFIG_HOME", home)
      .unset("DBUS_SESSION_BUS_ADDRESS")
      .unset("PULSE_SERVER");
  // No configuration of the machine or the user is read: -n skips the default script, the folders are ours.
  auto& daemon = processes_.emplace_back(startProcess(
      {"pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1", "--disable-shm=yes",
       "--realtime=no", "--high-priority=no", std::string("--load=module-null-sink sink_name=") + kSinkName,
       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_path.string()},
      "pulseaudio", environment));
  if (!daemon->started()) return false;
  if (!daemon->waitWhileRunning([&] { return acceptsConnections(socket_path); })) {
    start_error_ = "pulseaudio took no connections: " + daemon->standardError();
    return false;
  }
  return true;
}

bool SoundServer::startPipeWire() {
  const std::string home = dir_.path().string();
  Environment environment;
  environment.set("HOME", home)
      .set("XDG_RUNTIME_DIR", home)
      .set("XDG_CONFIG_HOME", home + "/config")
      .set("XDG_STATE_HOME", home + "/state")
      .unset("PULSE_SERVER")
      .unset("PIPEWIRE_REMOTE");
  // The session manager links streams to the sink and keeps the default one; it wants a session bus.
  bus_ = std::make_unique<SessionBus>(environment);
  if (!bus_->started()) {
    start_error_ = "no session bus for the session manager: " + bus_->error();
    return false;
  }
  environment.set("DBUS_SESSION_BUS_ADDRESS", bus_->address());
  // The session manager and the PulseAudio server give up when the graph does not take them yet.
  auto& graph = processes_.emplace_back(startProcess({"pipewire"}, "pipewire", environment));
  if (!graph->started()) return false;
  if (!graph->waitWhileRunning([&] { return acceptsConnections(dir_.path() / "pipewire-0"); })) {
    start_error_ = "pipewire took no connections: " + graph->standardError();
    return false;
  }
  for (const char* program : {"wireplumber", "pipewire-pulse"}) {
    if (!processes_.emplace_back(startProcess({program}, program, environment))->started()) return false;
  }
  const auto socket_path = dir_.path() / "pulse" / "native";
  if (!processes_.back()->waitWhileRunning([&] { return acceptsConnections(socket_path); })) {
    start_error_ = "pipewire-pulse took no connections: " + processes_.back()->standardError();
    return false;
  }
  return addNullSink();
}

bool SoundServer::addNullSink() {
  Environment environment = clientEnvironment();
  const CommandResult loaded = runCommand(
      {"pactl", "load-module", "module-null-sink", std::string("sink_name=") + kSinkName}, environment);
  if (loaded.status != 0) {
    start_error_ = "cannot add the null sink: " + loaded.errors;
    return false;
  }
  // Refused until the session manager has come up and taken charge of the default sink.
  CommandResult made_default;
  waitUntil([&] {
    made_default = runCommand({"pactl", "set-default-sink", kSinkName}, environment);
    return made_default.status == 0;
  });
  if (made_default.status != 0)
    start_error_ = "cannot make the null sink the default: " + made_default.errors;
  return made_default.status == 0;
}

}  // namespace tbtest::audio
