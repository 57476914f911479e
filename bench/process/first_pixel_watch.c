/* Watches the X server for the first frame of the next top-level window: the first moment the point (X, Y) of
 * that window, counted from its top left (negative: from its right or bottom edge), shows the colour RRGGBB.
 * Prints "ready" once it watches, then the CLOCK_MONOTONIC time in nanoseconds at which the server reported
 * the damage that made the point that colour and the window's id, and exits. Usage: first_pixel_watch X Y
 * RRGGBB */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
    fprintf(stderr, "first_pixel_watch: no display with the DAMAGE extension\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  Window watched = None;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    const long long at = now_ns();
    if (event.type == MapNotify && !event.xmap.override_redirect) {
      /* The newest top-level is the one started; its drawing is watched from before its first check. */
      watched = event.xmap.window;
      XDamageCreate(display, watched, XDamageReportNonEmpty);
      XSync(display, False);
      if (shows(display, watched, x, y, rgb)) {
        printf("%lld %lu\n", at, (unsigned long)watched);
        return 0;
      }
    } else if (event.type == damage_event + XDamageNotify) {
      const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&event;
      XDamageSubtract(display, damage->damage, None, None);
      if (damage->drawable == watched && shows(display, watched, x, y, rgb)) {
        printf("%lld %lu\n", at, (unsigned long)watched);
        return 0;
      }
    }
  }
}
