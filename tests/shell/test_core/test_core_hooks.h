// What the stand-in library draws, and the extra calls it exports for in-process tests.
#pragma once

#include <cstdint>

struct TestCoreColor {
  uint8_t red, green, blue;
};

// The whole view is painted with the background; a marker square sits at the top left.
inline constexpr TestCoreColor kTestCoreBackground{0x1e, 0x5a, 0xa8};
inline constexpr TestCoreColor kTestCoreMarker{0xff, 0xd7, 0x00};
inline constexpr double kTestCoreMarkerSize = 10;  // logical pixels

extern "C" {
// The log so far, one call per line ("attach", "entry argc=2", "draw 1 1280x720@1 t=…", …).
using TbTestCoreLogFn = const char* (*)(void);
using TbTestCoreClearLogFn = void (*)(void);
// Asks for `count` frames in a row: each drawn frame asks for the next until `count` are drawn.
using TbTestCoreRequestFramesFn = void (*)(int count);
// Sends `text` on `channel`; the log gets "sent <channel>" after the call and "reply <channel> <answer>"
// later.
using TbTestCoreSendFn = void (*)(const char* channel, const char* text);
// Asks the host for `cursor` (a TbCursor) over the view.
using TbTestCoreSetCursorFn = void (*)(int cursor);
}
