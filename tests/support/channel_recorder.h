// Stands in for a native plugin on one channel of a messenger: keeps each call and answers it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/codec/method_codec.h"
#include "tokbell_engine/tb_messenger.h"

namespace tbtest {

class ChannelRecorder {
 public:
  // Handles `channel` on `messenger` from now on (again after the messenger was replaced).
  void attach(TbMessenger* messenger, const std::string& channel);

  // Every call that arrived, in order. One that does not decode fails the test and is answered with an error.
  std::vector<tb::codec::MethodCall> calls;
  // The encoded answer by method; any other method is answered with `reply`.
  std::map<std::string, std::string> replies;
  std::string reply = tb::codec::encodeSuccess(nullptr);

 private:
  static void handle(TbMessenger* messenger, GBytes* message, TbMessageResponse* response, gpointer self);
};

}  // namespace tbtest
