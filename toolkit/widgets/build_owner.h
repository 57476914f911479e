// The elements waiting for a rebuild, rebuilt shallowest first.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

namespace tk {

class Element;

// Holds no element that has left the tree: unmounting removes it at once, so a build pass that
// unmounts part of the tree never reaches an element it freed.
class BuildOwner {
 public:
  // `on_build_scheduled` runs whenever an element becomes dirty (the binding asks for a frame);
  // `on_unmount` for each element that leaves the tree, so nothing else keeps it.
  BuildOwner(std::function<void()> on_build_scheduled, std::function<void(const Element&)> on_unmount)
      : on_build_scheduled_(std::move(on_build_scheduled)), on_unmount_(std::move(on_unmount)) {}
  BuildOwner(const BuildOwner&) = delete;
  BuildOwner& operator=(const BuildOwner&) = delete;

  // Mounts `root` as the top of a tree whose elements schedule their rebuilds here.
  void mountRoot(Element& root);
  void scheduleBuild(Element& element);
  // Drops a pending rebuild of `element` (it was rebuilt by its parent).
  void forget(Element& element);
  // `element` leaves the tree: it is never rebuilt or handed out again.
  void unmounted(Element& element);
  bool empty() const { return dirty_.empty(); }
  // Rebuilds until nothing is dirty, including what the rebuilds themselves mark dirty.
  void buildDirtyElements();

 private:
  // Parents before children, so a parent's rebuild can satisfy its children's requests;
  // among equals, the order the requests came in.
  struct ShallowestFirst {
    bool operator()(const Element* a, const Element* b) const;
  };
  std::function<void()> on_build_scheduled_;
  std::function<void(const Element&)> on_unmount_;
  std::set<Element*, ShallowestFirst> dirty_;
  std::uint64_t next_order_ = 0;
};

}  // namespace tk
