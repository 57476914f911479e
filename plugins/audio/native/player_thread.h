// A player on a thread of its own. Opening, corking and closing a sound server's stream are round trips
// to the server that GStreamer's sinks wait for in the state change that asks for them; a server that
// hangs (it takes the connection but answers nothing) would hold the calling thread for as long as it
// hangs, up to the client library's time-out of half a minute. So the player's state changes, its bus
// watch and its decoding run on this thread's main context, and the thread that answers calls never
// waits for the server. Commands run in the order they were posted.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "plugins/audio/native/native_player.h"

namespace tokbell::audio {

class PlayerThread {
 public:
  using Task = std::function<void(NativePlayer&)>;

  // Starts the thread and makes the player on it with `make`.
  PlayerThread(const std::string& name, std::function<std::unique_ptr<NativePlayer>()> make);
  PlayerThread(const PlayerThread&) = delete;
  PlayerThread& operator=(const PlayerThread&) = delete;
  // Runs what was posted, releases the player on its thread and ends the thread. It waits for a state
  // change the player is in, so it can wait for a hanging server: it is for the end of the program.
  ~PlayerThread();

  // Runs `task` with the player on its thread, after every task posted before it.
  void post(Task task);

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::unique_ptr<NativePlayer> player_;  // made, used and released on the thread only
  std::thread thread_;
};

}  // namespace tokbell::audio
