// Tasks go to the thread's context as invocations, which its loop dispatches in the order they came.
#include "plugins/audio/native/player_thread.h"

#include <pthread.h>

#include <utility>

#include "engine/fence/fenced.h"

namespace tokbell::audio {

namespace {

struct Invocation {
  std::function<void()> run;
};

gboolean invocation_cb(gpointer data) {
  tb::fenced("run an audio player's task", [&] { static_cast<Invocation*>(data)->run(); });
  return G_SOURCE_REMOVE;
}

void invocation_free_cb(gpointer data) {
  delete static_cast<Invocation*>(data);
}

void invoke(GMainContext* context, std::function<void()> run) {
  g_main_context_invoke_full(context, G_PRIORITY_DEFAULT, invocation_cb, new Invocation{std::move(run)},
                             invocation_free_cb);
}

}  // namespace

PlayerThread::PlayerThread(const std::string& name, std::function<std::unique_ptr<NativePlayer>()> make)
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  // Made before the loop runs, so every task posted from now on finds the player.
  invoke(context_, [this, make = std::move(make)] { player_ = make(); });
  thread_ = std::thread([this, name] {
    // Named after the player, so a debugger or top tells the players apart (the kernel keeps 15 bytes).
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    // Bus watches and idle sources the player adds go to this thread's context.
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    // What was posted before the end has run; the player goes with the thread it lived on.
    player_.reset();
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  });
}

PlayerThread::~PlayerThread() {
  invoke(context_, [this] { g_main_loop_quit(loop_); });
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void PlayerThread::post(Task task) {
  invoke(context_, [this, task = std::move(task)] { task(*player_); });
}

}  // namespace tokbell::audio
