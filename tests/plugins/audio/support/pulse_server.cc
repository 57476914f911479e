// The daemon is ready once its socket takes a connection; a socket file alone may still be unbound.
#include "tests/plugins/audio/support/pulse_server.h"

#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace tbtest::audio {

namespace {

// Probes by connecting and closes the descriptor straight away, so it can be called repeatedly
// while the daemon starts. A missing socket file and a socket nobody listens on both give false.
bool acceptsConnections(const std::filesystem::path& socket_path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed struct and the size less one keep the copied path null-terminated, so the socket
  // path must fit in sun_path with one byte to spare.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

}  // namespace

PulseServer::PulseServer() {
  const std::string home = dir_.path().string();
  const auto socket_path = dir_ / "native";
  ChildProcess::Options options;
  // No configuration of the machine or the user is read: -n skips the default script, the folders are ours.
  options.argv = {"pulseaudio",
                  "-n",
                  "--daemonize=no",
                  "--use-pid-file=no",
                  "--exit-idle-time=-1",
                  "--disable-shm=yes",
                  "--realtime=no",
                  "--high-priority=no",
                  std::string("--load=module-null-sink sink_name=") + kSinkName,
                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_path.string()};
  options.environment.set("HOME", home)
      .set("XDG_RUNTIME_DIR", home)
      .set("XDG_CONFIG_HOME", home)
      .unset("DBUS_SESSION_BUS_ADDRESS")
      .unset("PULSE_SERVER");
  options.output_dir = dir_.path();
  options.name = "pulseaudio";
  process_ = std::make_unique<ChildProcess>(std::move(options));
  if (!process_->started()) {
    start_error_ = process_->startError();
    return;
  }
  if (!process_->waitWhileRunning([&] { return acceptsConnections(socket_path); })) {
    start_error_ = "pulseaudio took no connections: " + process_->standardError();
    return;
  }
  // The variable changes only once the daemon has answered, so a failed start leaves PULSE_SERVER
  // as it was. A variable set to an empty string still counts as set and is saved; only an absent
  // one leaves saved_server_ empty.
  if (const char* before = g_getenv("PULSE_SERVER")) saved_server_ = before;
  g_setenv("PULSE_SERVER", address().c_str(), TRUE);
  running_ = true;
}

// With running_ false the constructor never touched the variable, so nothing is restored. Members
// go after this body in reverse order of declaration: process_ before dir_, so the folder holding
// the socket outlives the process object.
PulseServer::~PulseServer() {
  if (!running_) return;
  if (saved_server_)
    g_setenv("PULSE_SERVER", saved_server_->c_str(), TRUE);
  else
    g_unsetenv("PULSE_SERVER");
}

}  // namespace tbtest::audio
