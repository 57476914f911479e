// Servers a test starts for itself: an Xvfb on a free display number, a headless weston, a session bus.
#pragma once

#include <memory>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace tbtest {

class XvfbServer {
 public:
  // Starts Xvfb with one screen of `screen` ("WIDTHxHEIGHTxDEPTH"); Xvfb picks a free display number itself.
  explicit XvfbServer(const std::string& screen = "1920x1080x24");
  bool started() const { return !display_.empty(); }
  // Why it did not start, with Xvfb's own output.
  const std::string& error() const { return error_; }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  TempDir dir_{"tokbell-xvfb"};
  std::unique_ptr<ChildProcess> process_;
  std::string display_;
  std::string error_;
};

class WestonServer {
 public:
  // Starts weston's headless backend with its own runtime folder and socket.
  WestonServer();
  bool started() const { return started_; }
  const std::string& error() const { return error_; }
  // For XDG_RUNTIME_DIR and WAYLAND_DISPLAY of the programs that connect to it.
  std::string runtimeDir() const { return dir_.path().string(); }
  const std::string& socket() const { return socket_; }

 private:
  TempDir dir_{"tokbell-weston"};
  std::unique_ptr<ChildProcess> process_;
  std::string socket_;
  bool started_ = false;
  std::string error_;
};

// A D-Bus session bus of the test's own, with the system's service files: the accessibility bus launcher is
// activated on it when a program or client first asks for the accessibility bus.
class SessionBus {
 public:
  // `environment` is what the activated services see (their display, home and runtime folder).
  explicit SessionBus(Environment environment);
  bool started() const { return !address_.empty(); }
  const std::string& error() const { return error_; }
  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

 private:
  TempDir dir_{"tokbell-bus"};
  std::unique_ptr<ChildProcess> process_;
  std::string address_;
  std::string error_;
};

}  // namespace tbtest
