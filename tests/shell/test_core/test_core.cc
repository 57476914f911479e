// A stand-in for libtokbell_core.so: logs every call the engine makes and draws a known picture.
#include <cairo.h>
#include <glib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/shell/test_core/test_core_hooks.h"
#include "tokbell_engine/tb_export.h"
#include "tokbell_engine/tb_library.h"

namespace {

// Stands behind the engine's library interface, logging calls and painting a fixed background with
// a marker. The engine gets the function table from the exported entry point, and attaching stores
// the host table through which frames, messages and cursor changes are requested. Attaching must
// therefore come before the program entry and before the exported hooks that use the host. The
// log, the frame countdown and the draw counter are globals shared by the interface functions and
// the hooks.
const TbHostApi* host = nullptr;
std::string log_text;
// Counts the further frames to schedule from draw(), not the one already requested.
int frames_wanted = 0;
long draws = 0;

// One line of the log: kept for in-process tests and printed at once for whole-process ones.
void logLine(const std::string& line) {
  log_text += line + "\n";
  std::fputs((line + "\n").c_str(), stdout);
  // Output that goes to a file is buffered in blocks, so without the flush a test polling that
  // file would see lines late or not at all.
  std::fflush(stdout);
}

// Bytes outside printable ASCII as \xNN, so the log shows an argument byte for byte.
std::string escaped(const char* text) {
  std::string out;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    // The backslash is escaped too, so literal text such as \x41 cannot pass for an escaped byte:
    // it is logged as \x5cx41.
    if (*c >= 0x20 && *c < 0x7f && *c != '\\') {
      out += static_cast<char>(*c);
    } else {
      // Room for the backslash, the x, two hex digits and the closing null.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", *c);
      out += hex;
    }
  }
  return out;
}

const char* phaseName(TbPointerPhase phase) {
  switch (phase) {
    case TB_POINTER_DOWN:
      return "down";
    case TB_POINTER_MOVE:
      return "move";
    case TB_POINTER_UP:
      return "up";
    case TB_POINTER_CANCEL:
      return "cancel";
  }
  return "?";
}

void replyReceived(const uint8_t* reply, size_t size, void* user_data) {
  auto* channel = static_cast<std::string*>(user_data);
  // A null reply is logged as "none", while an empty reply leaves nothing after the channel name.
  logLine("reply " + *channel + " " +
          (reply ? std::string(reinterpret_cast<const char*>(reply), size) : "none"));
  // Each send allocates its own channel string and this callback frees it, so the callback must
  // run at most once per message.
  delete channel;
}

void sendText(const char* channel, const char* text) {
  // The length leaves out the closing null, so "ping" goes out as 4 bytes.
  host->send_message(host->host, channel, reinterpret_cast<const uint8_t*>(text), std::strlen(text),
                     replyReceived, new std::string(channel));
  // This is logged after the call returns, so a reply delivered during the call appears above its
  // "sent" line.
  logLine(std::string("sent ") + channel);
}

void attach(const TbHostApi* api) {
  host = api;
  logLine("attach");
}

void registerServices() {
  logLine("register_services");
}

void entry(int argc, const char* const* argv) {
  logLine("entry argc=" + std::to_string(argc));
  for (int i = 0; i < argc; ++i) logLine("arg " + std::to_string(i) + " " + escaped(argv[i]));
  // This reads one slot past the last argument, so the caller must provide argc + 1 entries, as
  // the C convention for argv does.
  logLine(std::string("argv_terminated ") + (argv[argc] == nullptr ? "yes" : "no"));
  logLine(std::string("asset_dir ") + host->asset_dir(host->host));
  // The variable lets a test of the whole process trigger a message without calling the exported
  // hook.
  if (const char* channel = std::getenv("TB_TEST_CORE_SEND_CHANNEL")) sendText(channel, "ping");
  // Asks for the first frame; later ones are requested here only while the countdown is above
  // zero.
  host->schedule_frame(host->host);
}

// The stand-in repaints its whole picture every frame.
int prepareFrame(double width, double height, double scale, int64_t, TbRect*, int) {
  // The casts cut off fractions, so a scale of 1.5 is logged as @1.
  logLine("prepare " + std::to_string(static_cast<int>(width)) + "x" +
          std::to_string(static_cast<int>(height)) + "@" + std::to_string(static_cast<int>(scale)));
  return -1;
}

void draw(cairo_t* cr, double width, double height, double scale, int64_t frame_time_us) {
  // Clearing the log does not reset this counter, so draw numbers continue across the steps of a
  // test.
  ++draws;
  logLine("draw " + std::to_string(draws) + " " + std::to_string(static_cast<int>(width)) + "x" +
          std::to_string(static_cast<int>(height)) + "@" + std::to_string(static_cast<int>(scale)) +
          " t=" + std::to_string(frame_time_us));
  cairo_set_source_rgb(cr, kTestCoreBackground.red / 255.0, kTestCoreBackground.green / 255.0,
                       kTestCoreBackground.blue / 255.0);
  cairo_paint(cr);
  // A marker in logical pixels: at scale 2 it covers twice as many device pixels.
  cairo_set_source_rgb(cr, kTestCoreMarker.red / 255.0, kTestCoreMarker.green / 255.0,
                       kTestCoreMarker.blue / 255.0);
  cairo_rectangle(cr, 0, 0, kTestCoreMarkerSize, kTestCoreMarkerSize);
  cairo_fill(cr);
  // One frame asks for the next until the countdown is used up. A request for 3 stores 2 and
  // schedules one; the first two draws each schedule another and the third schedules none.
  if (frames_wanted > 0) {
    --frames_wanted;
    host->schedule_frame(host->host);
  }
}

void pointer(const TbPointerEvent* event) {
  // Coordinates are rounded to the nearest integer, with halves away from zero, so 10.5 is logged
  // as 11.
  logLine(std::string("pointer ") + phaseName(event->phase) + " x=" + std::to_string(std::lround(event->x)) +
          " y=" + std::to_string(std::lround(event->y)) + " button=" + std::to_string(event->button));
}

int key(const TbKeyEvent* event) {
  char line[96];
  // Any phase other than down is logged as "up". The key value is in hex, the form keysym tables
  // use.
  std::snprintf(line, sizeof line, "key %s keyval=0x%x mods=%u repeat=%d",
                event->phase == TB_KEY_DOWN ? "down" : "up", event->keyval, event->modifiers, event->repeat);
  logLine(line);
  return 1;
}

void metricsChanged(double width, double height, double scale) {
  logLine("metrics " + std::to_string(static_cast<int>(width)) + "x" +
          std::to_string(static_cast<int>(height)) + "@" + std::to_string(static_cast<int>(scale)));
}

// The stand-in draws no controls, so it has no semantics to give; it only tells when it was asked for them.
void semanticsEnabled(int enabled) {
  logLine("semantics_enabled " + std::to_string(enabled));
}

int semanticsAction(uint64_t, TbSemanticsAction) {
  return 0;
}

int semanticsFocus(uint64_t) {
  return 0;
}

void textScaleChanged(double text_scale) {
  char line[32];
  // Two decimals give the text a fixed form to compare with: 1.5 is logged as 1.50.
  std::snprintf(line, sizeof line, "text_scale %.2f", text_scale);
  logLine(line);
}

// The table is filled by position, so the entries must keep the field order of the interface
// structure. It has static storage, so the pointer handed out stays valid while the library is
// loaded.
const TbLibraryInterface kInterface{TB_LIBRARY_INTERFACE_VERSION,
                                    attach,
                                    registerServices,
                                    entry,
                                    draw,
                                    pointer,
                                    key,
                                    metricsChanged,
                                    semanticsEnabled,
                                    semanticsAction,
                                    semanticsFocus,
                                    textScaleChanged,
                                    prepareFrame};

}  // namespace

extern "C" {

TB_EXPORT const TbLibraryInterface* tokbell_library_interface(void) {
  return &kInterface;
}

TB_EXPORT const char* tb_test_core_log(void) {
  // The pointer leads into the live string, so the next logged line or a clear can invalidate it.
  // A caller that needs the text longer has to copy it.
  return log_text.c_str();
}

TB_EXPORT void tb_test_core_clear_log(void) {
  log_text.clear();
}

TB_EXPORT void tb_test_core_request_frames(int count) {
  // One frame is scheduled directly below, so only the rest is stored. Zero or a negative count
  // cancels a running countdown and schedules nothing.
  frames_wanted = count > 0 ? count - 1 : 0;
  if (count > 0) host->schedule_frame(host->host);
}

TB_EXPORT void tb_test_core_send(const char* channel, const char* text) {
  sendText(channel, text);
}

TB_EXPORT void tb_test_core_set_cursor(int cursor) {
  host->set_cursor(host->host, static_cast<TbCursor>(cursor));
}

}  // extern "C"
