// Xvfb reports its display number through -displayfd once it accepts clients, dbus-daemon its address
// through --print-address; weston is ready once its socket exists.
#include "tests/support/display_servers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace tbtest {

namespace {

// The first line a server writes on the pipe ("" when it closes the pipe first).
std::string readFirstLine(int fd) {
  std::string text;
  waitUntil([&] {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return false;
    char buffer[256];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return true;
    text.append(buffer, static_cast<size_t>(got));
    return text.find('\n') != std::string::npos;
  });
  const auto end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(0, end);
}

// Starts the server of `options` with the write end of a pipe as its fd 3, on which it reports readiness with
// one line, and returns that line: "" (and `error` says why) when it did not start or closed the pipe first.
std::string startAndReadReadyLine(ChildProcess::Options options, std::unique_ptr<ChildProcess>& process,
                                  std::string& error) {
  const std::string program = options.argv.front();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "cannot make a pipe for " + program + "'s report";
    return {};
  }
  options.fds = {{fds[1], 3}};
  process = std::make_unique<ChildProcess>(std::move(options));
  close(fds[1]);
  if (!process->started()) {
    error = process->startError();
    close(fds[0]);
    return {};
  }
  std::string line = readFirstLine(fds[0]);
  close(fds[0]);
  if (line.empty()) error = program + " reported nothing: " + process->standardError();
  return line;
}

}  // namespace

XvfbServer::XvfbServer(const std::string& screen) {
  ChildProcess::Options options;
  options.argv = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", screen};
  options.output_dir = dir_.path();
  options.name = "xvfb";
  const std::string number = startAndReadReadyLine(std::move(options), process_, error_);
  if (!number.empty()) display_ = ":" + number;
}

WestonServer::WestonServer() {
  chmod(dir_.path().c_str(), 0700);
  socket_ = "tokbell-test-" + std::to_string(getpid());
  ChildProcess::Options options;
  options.argv = {"weston",
                  "--backend=headless-backend.so",
                  "--socket=" + socket_,
                  "--idle-time=0",
                  "--width=1920",
                  "--height=1080",
                  "--no-config"};
  options.environment.set("XDG_RUNTIME_DIR", dir_.path().string()).unset("WAYLAND_DISPLAY").unset("DISPLAY");
  options.output_dir = dir_.path();
  options.name = "weston";
  process_ = std::make_unique<ChildProcess>(std::move(options));
  if (!process_->started()) {
    error_ = process_->startError();
    return;
  }
  const auto socket_path = dir_.path() / socket_;
  started_ = process_->waitWhileRunning([&] { return std::filesystem::exists(socket_path); });
  if (!started_) error_ = "weston did not open its socket: " + process_->standardError();
}

SessionBus::SessionBus(Environment environment) {
  ChildProcess::Options options;
  options.argv = {"dbus-daemon", "--session",         "--nofork",
                  "--nopidfile", "--print-address=3", "--address=unix:dir=" + dir_.path().string()};
  options.environment = std::move(environment);
  options.output_dir = dir_.path();
  options.name = "dbus-daemon";
  address_ = startAndReadReadyLine(std::move(options), process_, error_);
}

}  // namespace tbtest
