// What a hit test collects on its way down the tree.
#pragma once

#include <vector>

namespace tk {

class Element;

// The entries a hit collected, deepest first.
class HitTestResult {
 public:
  void add(Element* element) { path_.push_back(element); }
  const std::vector<Element*>& path() const { return path_; }

 private:
  std::vector<Element*> path_;
};

}  // namespace tk
