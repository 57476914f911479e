// The library's half of a named channel to a native plugin: a method call with arguments and a reply.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "toolkit/async/future.h"

namespace tk {

class MethodChannel {
 public:
  explicit MethodChannel(std::string name) : name_(std::move(name)) {}

  // Sends the call; the future fails when no plugin answers the channel or the plugin reports an error.
  Future<nlohmann::json> invoke(const std::string& method, nlohmann::json args = nullptr) const;

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace tk
