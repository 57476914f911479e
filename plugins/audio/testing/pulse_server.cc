/*
 * Spawns a pulseaudio daemon in a fresh temporary folder and polls its Unix socket until a
 * connection succeeds; only then is the process's PULSE_SERVER pointed at it. A failure on the way
 * leaves its message in start_error_ and running_ false, with the environment untouched. The
 * destructor undoes as much as the constructor reached, which it reads from running_, pid_ and
 * dir_.
 */
#include "plugins/audio/testing/pulse_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace tokbell::audio::testing {

namespace {

using namespace std::chrono_literals;

// Far above what a loaded machine needs to start the daemon.
constexpr auto kStartLimit = 20s;

// Runs in the child between fork and exec; the setting survives the exec, so the kernel kills the
// daemon even when the destructor never runs.
void die_with_parent_cb(gpointer) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
}

bool acceptsConnections(const std::filesystem::path& socket_path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct is zeroed and one byte is held back, so the path stays null-terminated.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

}  // namespace

PulseServer::PulseServer() {
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* made = g_dir_make_tmp("tokbell-pulse-XXXXXX", &error);
  if (!made) {
    start_error_ = std::string("no temporary folder: ") + error->message;
    return;
  }
  dir_ = made;
  socket_ = dir_ / "native";
  const std::string home = dir_.string();
  const std::string sink = std::string("module-null-sink sink_name=") + kSinkName;
  const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string();
  // No configuration of the machine or the user is read: -n skips the default script, the folders are ours.
  std::vector<std::string> argv = {"pulseaudio",          "-n",
                                   "--daemonize=no",      "--use-pid-file=no",
                                   "--exit-idle-time=-1", "--disable-shm=yes",
                                   "--realtime=no",       "--high-priority=no",
                                   "--load=" + sink,      "--load=" + protocol};
  // These pointers borrow from argv's strings, so argv must not change until the spawn has
  // returned.
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  g_auto(GStrv) env = g_get_environ();
  // g_environ_setenv consumes the array and may move it, hence the reassignment; only the child's
  // copy changes.
  env = g_environ_setenv(env, "HOME", home.c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_RUNTIME_DIR", home.c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_CONFIG_HOME", home.c_str(), TRUE);
  env = g_environ_unsetenv(env, "DBUS_SESSION_BUS_ADDRESS");
  env = g_environ_unsetenv(env, "PULSE_SERVER");
  if (!g_spawn_async(home.c_str(), args.data(), env,
                     GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                 G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                     die_with_parent_cb, nullptr, &pid_, &error)) {
    start_error_ = std::string("cannot start pulseaudio: ") + error->message;
    pid_ = 0;
    return;
  }
  const auto end = std::chrono::steady_clock::now() + kStartLimit;
  while (!acceptsConnections(socket_)) {
    // With WNOHANG this returns 0 while the daemon runs and its pid once it has ended. That call
    // also reaps it, so pid_ is zeroed to keep the destructor from signalling a number the system
    // may reuse.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = 0;
      start_error_ = "pulseaudio ended before it took connections";
      return;
    }
    if (std::chrono::steady_clock::now() >= end) {
      // pid_ stays set here, so the destructor still kills the daemon.
      start_error_ = "pulseaudio took no connections in time";
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (const char* before = g_getenv("PULSE_SERVER")) saved_server_ = before;
  g_setenv("PULSE_SERVER", address().c_str(), TRUE);
  running_ = true;
}

PulseServer::~PulseServer() {
  if (running_) {
    if (saved_server_)
      g_setenv("PULSE_SERVER", saved_server_->c_str(), TRUE);
    else
      g_unsetenv("PULSE_SERVER");
  }
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the reaping to us; waiting also ensures the daemon is gone
    // before its folder is removed.
    waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

}  // namespace tokbell::audio::testing
