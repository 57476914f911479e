/* Preloaded into a GTK 3 program: writes the CLOCK_MONOTONIC time (ns) at which GTK finished drawing its
 * first frame into the file named by TB_FIRST_FRAME_FILE. GTK calls gdk_window_end_draw_frame once per
 * painted window frame, the same way for the baseline and for tokbell. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <gdk/gdk.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

__attribute__((visibility("default"))) void gdk_window_end_draw_frame(GdkWindow* window,
                                                                      GdkDrawingContext* context) {
  static void (*real)(GdkWindow*, GdkDrawingContext*) = NULL;
  static int reported = 0;
  if (real == NULL)
    real = (void (*)(GdkWindow*, GdkDrawingContext*))dlsym(RTLD_NEXT, "gdk_window_end_draw_frame");
  real(window, context);
  if (reported) return;
  reported = 1;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* path = getenv("TB_FIRST_FRAME_FILE");
  if (path == NULL) return;
  char partial[4096];
  snprintf(partial, sizeof partial, "%s.partial", path);
  FILE* out = fopen(partial, "w");
  if (out == NULL) return;
  fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fclose(out);
  rename(partial, path);
}
