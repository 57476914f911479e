// Xlib and XTEST calls behind the test's view of the X server.
#include "tests/shell/support/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <thread>

namespace tbtest {

XConnection::XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XConnection::~XConnection() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

Window XConnection::root() const {
  return DefaultRootWindow(display_);
}

// No value means the property is absent or unreadable; an empty vector means it exists but has no
// items or is not in 32-bit format. At most the first 1024 items are read.
std::optional<std::vector<long>> XConnection::longProperty(Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(display_, name, False);
  if (XGetWindowProperty(display_, window, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                         &remaining, &data) != Success ||
      type == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  std::vector<long> values;
  if (format == 32) {
    const long* items = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as longs
    values.assign(items, items + count);
  }
  XFree(data);
  return values;
}

std::optional<std::string> XConnection::textProperty(Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(display_, name, False);
  // The length limit counts 32-bit units, so 4096 lets through up to 16384 bytes of text.
  if (XGetWindowProperty(display_, window, atom, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                         &remaining, &data) != Success ||
      type == None || format != 8) {
    if (data) XFree(data);
    return std::nullopt;
  }
  // For format 8 the count is in bytes; passing it keeps any zero byte inside the value.
  std::string text(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return text;
}

std::vector<Window> XConnection::waitForWindowsOf(ChildProcess& program) {
  std::vector<Window> windows;
  // Each poll stores its result in windows, so the list returned is the one the last poll saw.
  program.waitWhileRunning([&] { return !(windows = windowsOf(program.pid())).empty(); });
  return windows;
}

// Looks at direct children of the root only, so a window that a window manager has reparented into
// a frame is not found.
std::vector<Window> XConnection::windowsOf(pid_t pid) {
  std::vector<Window> found;
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, root(), &root_return, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
      continue;
    const auto owner = longProperty(children[i], "_NET_WM_PID");
    // The emptiness check must come before front(), because a property of another format yields an
    // empty vector.
    if (owner && !owner->empty() && owner->front() == pid) found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found;
}

WindowRect XConnection::rectOf(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, so the window's own origin (0, 0) is
  // translated to root coordinates instead.
  XTranslateCoordinates(display_, window, root(), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

uint32_t XConnection::pixel(int x, int y) {
  XImage* image = XGetImage(display_, root(), x, y, 1, 1, AllPlanes, ZPixmap);
  // The failure value lies above the 24-bit range, so it can't equal a colour that was read.
  if (image == nullptr) return 0xffffffff;
  // The mask drops what lies above the 24 colour bits: 0xff1e5aa8 becomes 0x1e5aa8.
  const uint32_t value = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xffffff;
  XDestroyImage(image);
  return value;
}

std::vector<uint32_t> XConnection::capture(const WindowRect& rect) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display_, root(), rect.x, rect.y, static_cast<unsigned>(rect.width),
                            static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
  // Row by row, the pixel at (x, y) lands at index y * width + x: in a 20-wide rectangle, (3, 2)
  // is item 43.
  for (int y = 0; y < rect.height; ++y)
    for (int x = 0; x < rect.width; ++x)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffff);
  XDestroyImage(image);
  return pixels;
}

void XConnection::movePointer(int x, int y) {
  // XTEST's last argument is a delay in milliseconds; CurrentTime is 0, so the event happens at
  // once.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XSync(display_, False);
}

void XConnection::pressButton(int button) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
  XSync(display_, False);
}

void XConnection::releaseButton(int button) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
  XSync(display_, False);
}

void XConnection::click(int x, int y, int button) {
  // A fake button event carries no position and acts where the pointer is, so the move comes
  // first.
  movePointer(x, y);
  pressButton(button);
  releaseButton(button);
}

void XConnection::key(unsigned long keysym, bool press) {
  // A keycode names a physical key, not a shifted character, so a caller who wants Shift+b presses
  // XK_Shift_L separately.
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
  XSync(display_, False);
}

CursorImage XConnection::cursorImage() {
  CursorImage image;
  XFixesCursorImage* shown = XFixesGetCursorImage(display_);
  if (shown == nullptr) return image;
  image.width = shown->width;
  image.height = shown->height;
  // XFixes stores one pixel per long, and the copy must be made before XFree releases the whole
  // block.
  image.pixels.assign(shown->pixels, shown->pixels + std::size_t(shown->width) * shown->height);
  XFree(shown);
  return image;
}

std::optional<std::pair<int, int>> XConnection::minimumSize(Window window) {
  XSizeHints hints{};
  long supplied = 0;
  // The hints can exist without a minimum size; only the PMinSize flag says the two fields were
  // set.
  if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize))
    return std::nullopt;
  return std::pair{hints.min_width, hints.min_height};
}

// Sets no _NET_WM_PID, so windowsOf does not report this window.
Window XConnection::openWindow(const std::string& title) {
  const Window window = XCreateSimpleWindow(display_, root(), 0, 0, 200, 100, 0, 0, 0xFFFFFF);
  XStoreName(display_, window, title.c_str());
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(display_, window, &hints);
  XMapWindow(display_, window);
  XSync(display_, False);
  return window;
}

void XConnection::askToClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

bool XConnection::answersPing(Window window, std::chrono::milliseconds limit) {
  const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
  // The answer goes to the root window, to whoever listens for changes of its children.
  XSelectInput(display_, root(), SubstructureNotifyMask);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  // The number is raised before sending, so pings_ holds the current ping's number while the loop
  // below compares answers.
  event.xclient.data.l[1] = ++pings_;
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // XPending keeps XNextEvent from blocking past the limit. Events that don't match are taken
    // off the queue and dropped.
    while (XPending(display_) > 0) {
      XEvent answer{};
      XNextEvent(display_, &answer);
      if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
          answer.xclient.data.l[0] == static_cast<long>(ping) && answer.xclient.data.l[1] == pings_ &&
          answer.xclient.data.l[2] == static_cast<long>(window))
        return true;
    }
    // Checked after the queue is drained, so even a zero limit looks for an answer once.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

StandInWindowManager::StandInWindowManager(const std::string& display, std::optional<std::string> name)
    : connection_(display) {
  // Leaves check_window_ at 0, which makes running() false and the destructor do nothing.
  if (!connection_.connected()) return;
  Display* x = connection_.display();
  const Window root = connection_.root();
  // Never mapped; it exists only to carry properties.
  check_window_ = XCreateSimpleWindow(x, root, -10, -10, 1, 1, 0, 0, 0);
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  // The check window names itself too: that is how a client tells a live manager from a stale property.
  for (Window holder : {root, check_window_})
    XChangeProperty(x, holder, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check_window_), 1);
  // Without a name the property is not created at all, whereas a zero-length name still creates an
  // empty one.
  if (name) {
    XChangeProperty(x, check_window_, XInternAtom(x, "_NET_WM_NAME", False),
                    XInternAtom(x, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name->data()), static_cast<int>(name->size()));
  }
  XSync(x, False);
}

StandInWindowManager::~StandInWindowManager() {
  if (check_window_ == 0) return;
  Display* x = connection_.display();
  // The root outlives this connection, so its property would stay behind and point at a destroyed
  // window. The connection is still open here, as members are destroyed after this body.
  XDeleteProperty(x, connection_.root(), XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False));
  XDestroyWindow(x, check_window_);
  XSync(x, False);
}

}  // namespace tbtest
