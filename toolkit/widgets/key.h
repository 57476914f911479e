// A widget's identity among its siblings across rebuilds.
#pragma once

#include <string>
#include <utility>

namespace tk {

// Empty means "match by type and position".
class Key {
 public:
  Key() = default;
  explicit Key(std::string value) : value_(std::move(value)) {}
  bool empty() const { return value_.empty(); }
  const std::string& value() const { return value_; }
  bool operator==(const Key&) const = default;

 private:
  std::string value_;
};

}  // namespace tk
