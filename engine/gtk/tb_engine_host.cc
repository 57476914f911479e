// The host calls the library receives, mapped onto GLib, the view's frame clock and the messenger.
#include "engine/gtk/tb_engine_host.h"

#include <utility>

#include "engine/core/tb_messenger-private.h"
#include "engine/gtk/tb_bundle.h"

namespace tb {

namespace {

// The messenger's deliveries are ordinary posted tasks, so they only run once control is back in the loop.
void post_from_messenger_cb(void*, TbTaskFn fn, void* data) {
  // The poster argument is unused because postTask always goes to the default main context.
  postTask(fn, data);
}

}  // namespace

EngineHost& EngineHost::instance() {
  // Deliberately never deleted: see the class comment.
  static EngineHost* host = new EngineHost();
  return *host;
}

// The calls are listed by position, so they must stay in the order of TbHostApi's fields. The
// leading `this` is the host pointer that self() casts back in the static functions.
EngineHost::EngineHost()
    : api_{this,        scheduleFrame, postTaskCall,    startTimer, cancelTimer, nowUs,
           sendMessage, assetDirCall,  updateSemantics, announce,   setCursor},
      messenger_(tb_messenger_new(post_from_messenger_cb, nullptr)),
      asset_dir_(assetBundleDir()) {}

void EngineHost::setFrameRequest(FrameRequest request, void* target) {
  frame_request_ = request;
  frame_target_ = target;
}

void EngineHost::scheduleFrame(void* host) {
  EngineHost* engine = self(host);
  if (engine->frame_request_ != nullptr) engine->frame_request_(engine->frame_target_);
}

void EngineHost::postTaskCall(void*, TbTaskFn fn, void* data) {
  postTask(fn, data);
}

uint64_t EngineHost::startTimer(void* host, int64_t delay_us, int periodic, TbTaskFn fn, void* data,
                                TbTaskFn destroy) {
  // An id of 0 means the timer was refused: a null fn, a negative delay, or a periodic timer with
  // no delay.
  return self(host)->timers_.start(delay_us, periodic != 0, fn, data, destroy);
}

void EngineHost::cancelTimer(void* host, uint64_t id) {
  self(host)->timers_.cancel(id);
}

int64_t EngineHost::nowUs(void*) {
  // The same clock HostTimers uses for its ready times, so the library's times and its timers
  // agree.
  return g_get_monotonic_time();
}

void EngineHost::sendMessage(void* host, const char* channel, const uint8_t* message, size_t size,
                             TbReplyFn reply, void* user_data) {
  EngineHost* engine = self(host);
  // g_bytes_new copies the message, so the library may reuse its buffer once this returns.
  g_autoptr(GBytes) bytes = g_bytes_new(message, size);
  if (engine->holding_messages_) {
    // Stealing moves the reference into held_ and leaves the autoptr null; releaseHeldMessages
    // drops it later.
    engine->held_.push_back({channel, static_cast<GBytes*>(g_steal_pointer(&bytes)), reply, user_data});
    return;
  }
  tb_messenger_send(engine->messenger_, channel, bytes, reply, user_data);
}

void EngineHost::frameDrawn() {
  // Several frames may be drawn before the release task runs. If two are, the first posts the task
  // and the second returns here.
  if (!holding_messages_ || release_posted_) return;
  release_posted_ = true;
  postTask(releaseHeldMessages, this);
}

void EngineHost::releaseHeldMessages(void* host) {
  EngineHost* engine = self(host);
  // Held messages are posted within this one task, ahead of anything sent afterwards: with A and B
  // held and C sent next, the plugins get A, B, C.
  engine->holding_messages_ = false;
  for (HeldMessage& held : std::exchange(engine->held_, {})) {
    tb_messenger_send(engine->messenger_, held.channel.c_str(), held.message, held.reply, held.user_data);
    // tb_messenger_send took its own reference for the delivery, so the held one can go.
    g_bytes_unref(held.message);
  }
}

const char* EngineHost::assetDirCall(void* host) {
  // Points into a string set once in the constructor; as the host is never freed, the pointer
  // stays valid.
  return self(host)->asset_dir_.c_str();
}

void EngineHost::setCursorRequest(CursorRequest request, void* target) {
  cursor_request_ = request;
  cursor_target_ = target;
}

void EngineHost::setCursor(void* host, TbCursor cursor) {
  EngineHost* engine = self(host);
  if (engine->cursor_request_ != nullptr) engine->cursor_request_(engine->cursor_target_, cursor);
}

void EngineHost::updateSemantics(void* host, const TbSemanticsUpdate* update) {
  const SemanticsSink& sink = self(host)->semantics_sink_;
  // Without a sink the update is dropped, not queued.
  if (sink.update != nullptr) sink.update(sink.target, update);
}

void EngineHost::announce(void* host, const char* message) {
  const SemanticsSink& sink = self(host)->semantics_sink_;
  if (sink.announce != nullptr) sink.announce(sink.target, message);
}

}  // namespace tb
