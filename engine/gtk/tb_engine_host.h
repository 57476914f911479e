// What the application library may call back: frames, tasks, timers, the clock, messages and the asset
// folder.
#pragma once

#include <string>
#include <vector>

#include "engine/gtk/tb_host_loop.h"
#include "tokbell_engine/tb_library.h"
#include "tokbell_engine/tb_messenger.h"

namespace tb {

// One per process, like the library it serves. The library keeps the host pointer for the rest of the process
// (its timers and tasks may still fire after the view is gone), so the host is never freed.
class EngineHost {
 public:
  using FrameRequest = void (*)(void* target);
  using CursorRequest = void (*)(void* target, TbCursor cursor);

  // The process's host, made on first use.
  static EngineHost& instance();

  const TbHostApi* api() const { return &api_; }
  // (transfer none) the messenger between the library and the native plugins.
  TbMessenger* messenger() const { return messenger_; }
  const std::string& assetDir() const { return asset_dir_; }
  HostTimers& timers() { return timers_; }

  // Where the library's frame requests go: the view that draws them; nullptr drops them.
  void setFrameRequest(FrameRequest request, void* target);
  void* frameTarget() const { return frame_target_; }
  // Where the library's cursor changes go: the view they apply to; nullptr drops them.
  void setCursorRequest(CursorRequest request, void* target);
  void* cursorTarget() const { return cursor_target_; }

  // Messages the library sends before its first frame is on screen wait until then, so the plugins' start-up
  // work (GStreamer, preparing sounds) does not delay the first picture. Called after each frame drawn; the
  // held messages go out in order, in a task after the frame.
  void frameDrawn();

  // Where the library's semantics updates and announcements go: the view whose accessible shows them.
  struct SemanticsSink {
    void (*update)(void* target, const TbSemanticsUpdate* update) = nullptr;
    void (*announce)(void* target, const char* message) = nullptr;
    void* target = nullptr;
  };
  void setSemanticsSink(SemanticsSink sink) { semantics_sink_ = sink; }
  const SemanticsSink& semanticsSink() const { return semantics_sink_; }

 private:
  EngineHost();

  static EngineHost* self(void* host) { return static_cast<EngineHost*>(host); }
  static void scheduleFrame(void* host);
  static void postTaskCall(void* host, TbTaskFn fn, void* data);
  static uint64_t startTimer(void* host, int64_t delay_us, int periodic, TbTaskFn fn, void* data,
                             TbTaskFn destroy);
  static void cancelTimer(void* host, uint64_t id);
  static int64_t nowUs(void* host);
  static void sendMessage(void* host, const char* channel, const uint8_t* message, size_t size,
                          TbReplyFn reply, void* user_data);
  static const char* assetDirCall(void* host);
  static void releaseHeldMessages(void* host);
  static void setCursor(void* host, TbCursor cursor);
  static void updateSemantics(void* host, const TbSemanticsUpdate* update);
  static void announce(void* host, const char* message);

  struct HeldMessage {
    std::string channel;
    GBytes* message;  // (owned)
    TbReplyFn reply;
    void* user_data;
  };

  TbHostApi api_;                           // the calls handed to the library's attach()
  TbMessenger* messenger_;                  // (owned) delivers through postTask
  std::string asset_dir_;                   // data/ beside the executable
  HostTimers timers_;                       // the library's timers
  FrameRequest frame_request_ = nullptr;    // (nullable) the view's frame request
  void* frame_target_ = nullptr;            // passed back to frame_request_
  CursorRequest cursor_request_ = nullptr;  // (nullable) the view's cursor change
  void* cursor_target_ = nullptr;           // passed back to cursor_request_
  bool holding_messages_ = true;            // until the task after the first frame has run
  bool release_posted_ = false;             // that task is on its way
  std::vector<HeldMessage> held_;           // sent while holding, in order
  SemanticsSink semantics_sink_;            // empty until an assistive technology looks at a view
};

}  // namespace tb
