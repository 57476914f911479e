// Keeps the semantics tree last sent to the host and sends only what changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/loop/ui_loop.h"
#include "toolkit/semantics/semantics_tree.h"

namespace tk {

// What a new tree changes against the last one sent.
struct SemanticsDiff {
  std::vector<const SemanticsNode*> changed;  // new or different, parents first
  std::vector<std::uint64_t> removed;
  // Live nodes whose name is new: shown ones to be spoken at once, and any to be spoken once they settle.
  std::vector<std::string> announcements;
  std::vector<std::pair<std::uint64_t, std::string>> settling;  // by id
  bool roots_changed = false;
  bool empty() const { return changed.empty() && removed.empty() && !roots_changed; }
};

// A settling node's new name is told once it has stood this long, so a burst of changes says only the last.
inline constexpr Duration kAnnouncementSettle = std::chrono::milliseconds(500);

class SemanticsOwner {
 public:
  SemanticsOwner() = default;
  SemanticsOwner(const SemanticsOwner&) = delete;
  SemanticsOwner& operator=(const SemanticsOwner&) = delete;
  ~SemanticsOwner();

  // Off until an assistive technology looks; turning it on sends the whole tree with the next pass.
  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }

  // Something that the tree reads (a build, the layout, the focus) may have changed.
  void markNeedsUpdate() { needs_update_ = true; }
  bool needsUpdate() const { return enabled_ && needs_update_; }

  // Builds the tree of `root` and sends the host what changed, if anything did.
  void update(Element* root, const Element* focused);

  // The difference of `tree` against the last sent one (the first tree announces nothing, nor does a node
  // hidden beneath the topmost route).
  SemanticsDiff diff(const SemanticsTree& tree) const;

 private:
  void send(const SemanticsTree& tree, const SemanticsDiff& diff);
  // Tells the host the names that settled, of settling nodes that show them still.
  void announceSettled();
  void dropPending();

  bool enabled_ = false;
  bool needs_update_ = false;
  bool sent_once_ = false;
  std::map<std::uint64_t, SemanticsNode> sent_;
  std::vector<std::uint64_t> sent_roots_;
  std::set<std::uint64_t> shown_;  // the nodes of the topmost route, as last sent
  std::vector<std::pair<std::uint64_t, std::string>> pending_;  // new names not told yet, in order
  TimerId settle_timer_ = 0;
};

}  // namespace tk
