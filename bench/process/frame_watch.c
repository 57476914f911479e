/* Watches the X server for the frames of the next top-level window and for the presses that cause them.
 * Prints "ready" once it watches; then, at the first moment the point (X, Y) of that window, counted from its
 * top left (negative: from its right or bottom edge), shows the colour RRGGBB, "first" with the
 * CLOCK_MONOTONIC time in nanoseconds at which the server reported the damage that made it so and the
 * window's id; after that "frame" and the time for every drawing request that damaged the window, and
 * "press" and the time for every pointer button press the server took, until it is killed or the window
 * goes. Usage: frame_watch X Y RRGGBB */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long now_ns(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* Whether the window's point shows the colour; a window still unmapped or too small shows nothing. */
static int shows(Display* display, Window window, int x, int y, unsigned long rgb) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return 0;
  const int px = x < 0 ? attributes.width + x : x;
  const int py = y < 0 ? attributes.height + y : y;
  if (px < 0 || py < 0 || px >= attributes.width || py >= attributes.height) return 0;
  XImage* image = XGetImage(display, window, px, py, 1, 1, AllPlanes, ZPixmap);
  if (image == NULL) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return pixel == rgb;
}

static int ignore_errors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0; /* a window may go away between its event and our request */
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s X Y RRGGBB\n", argv[0]);
    return 2;
  }
  const int x = atoi(argv[1]), y = atoi(argv[2]);
  const unsigned long rgb = strtoul(argv[3], NULL, 16);
  Display* display = XOpenDisplay(NULL);
  int damage_event = 0, damage_error = 0;
  if (display == NULL || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
    fprintf(stderr, "frame_watch: no display with the DAMAGE extension\n");
    return 1;
  }
  /* Raw presses: any client may have them, whichever window takes the press itself. */
  int input_opcode = 0, input_event = 0, input_error = 0, major = 2, minor = 0;
  if (!XQueryExtension(display, "XInputExtension", &input_opcode, &input_event, &input_error) ||
      XIQueryVersion(display, &major, &minor) != Success) {
    fprintf(stderr, "frame_watch: no display with XInput 2\n");
    return 1;
  }
  unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {0};
  XISetMask(mask_bits, XI_RawButtonPress);
  XIEventMask mask = {XIAllMasterDevices, sizeof mask_bits, mask_bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  XSetErrorHandler(ignore_errors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  Window watched = None;
  int first_seen = 0;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    const long long at = now_ns();
    if (event.type == MapNotify && !event.xmap.override_redirect && !first_seen) {
      /* The newest top-level is the one started; its drawing is watched from before its first check. Raw
       * rectangles: the server reports every request that draws, each as its rectangles, the last of them
       * without "more", and needs no subtraction between reports. */
      watched = event.xmap.window;
      XSelectInput(display, watched, StructureNotifyMask);
      XDamageCreate(display, watched, XDamageReportRawRectangles);
      XSync(display, False);
      if (shows(display, watched, x, y, rgb)) {
        printf("first %lld %lu\n", at, (unsigned long)watched);
        fflush(stdout);
        first_seen = 1;
      }
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == watched) {
      return 0;
    } else if (event.type == GenericEvent && event.xcookie.extension == input_opcode) {
      if (first_seen && event.xcookie.evtype == XI_RawButtonPress) {
        printf("press %lld\n", at);
        fflush(stdout);
      }
    } else if (event.type == damage_event + XDamageNotify) {
      const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&event;
      if (damage->drawable != watched || damage->more) continue;
      if (first_seen) {
        printf("frame %lld\n", at);
      } else if (shows(display, watched, x, y, rgb)) {
        printf("first %lld %lu\n", at, (unsigned long)watched);
        first_seen = 1;
      }
      fflush(stdout);
    }
  }
}
