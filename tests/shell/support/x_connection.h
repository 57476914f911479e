// A test's own connection to the X server: finding a program's window, reading its properties and pixels,
// and real input through XTEST.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace tbtest {

struct WindowRect {
  int x, y, width, height;  // in root coordinates
};

// The pointer's look as the server shows it now (XFixes), comparable by its pixels.
struct CursorImage {
  int width = 0, height = 0;
  std::vector<unsigned long> pixels;  // ARGB
  bool operator==(const CursorImage&) const = default;
};

class XConnection {
 public:
  explicit XConnection(const std::string& display);
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection();

  bool connected() const { return display_ != nullptr; }
  Display* display() const { return display_; }
  Window root() const;

  // Mapped top-level windows whose _NET_WM_PID is `pid`.
  std::vector<Window> windowsOf(pid_t pid);
  // The windows of `program` once it has mapped one; none when it ended first.
  std::vector<Window> waitForWindowsOf(ChildProcess& program);
  // A text property as UTF-8 (UTF8_STRING, STRING or COMPOUND_TEXT read as is), if the window has it.
  std::optional<std::string> textProperty(Window window, const char* name);
  // A property of 32-bit items (CARDINAL, ATOM, WINDOW, or of its own type such as _MOTIF_WM_HINTS).
  std::optional<std::vector<long>> longProperty(Window window, const char* name);
  WindowRect rectOf(Window window);
  // The colour on screen at root coordinates, as 0xRRGGBB.
  uint32_t pixel(int x, int y);
  // The colours of a rectangle in root coordinates, row by row, as 0xRRGGBB.
  std::vector<uint32_t> capture(const WindowRect& rect);

  void movePointer(int x, int y);
  void pressButton(int button);
  void releaseButton(int button);
  void click(int x, int y, int button = 1);
  // Presses or releases the key that types `keysym` (e.g. XK_a).
  void key(unsigned long keysym, bool press);
  CursorImage cursorImage();
  // The window's minimum size hint (WM_NORMAL_HINTS), if it sets one.
  std::optional<std::pair<int, int>> minimumSize(Window window);
  // Maps a small top-level window titled `title`, as another program's would be; it goes with the connection.
  Window openWindow(const std::string& title);
  // What a window manager sends when the user closes a window: WM_DELETE_WINDOW.
  void askToClose(Window window);
  // Whether the window's program answers a window manager's ping (_NET_WM_PING) within `limit`: how a
  // desktop tells a window that does not respond.
  bool answersPing(Window window, std::chrono::milliseconds limit);

 private:
  Display* display_ = nullptr;
  long pings_ = 0;  // sent so far: each ping's number tells its answer from a late one of an earlier ping
};

// Stands in for a window manager as far as a client can tell which one runs: the EWMH check window on the
// root
// (_NET_SUPPORTING_WM_CHECK) carrying `name` as its _NET_WM_NAME, or no name at all when `name` is empty.
class StandInWindowManager {
 public:
  StandInWindowManager(const std::string& display, std::optional<std::string> name);
  StandInWindowManager(const StandInWindowManager&) = delete;
  StandInWindowManager& operator=(const StandInWindowManager&) = delete;
  ~StandInWindowManager();
  bool running() const { return check_window_ != 0; }

 private:
  XConnection connection_;
  Window check_window_ = 0;
};

}  // namespace tbtest
