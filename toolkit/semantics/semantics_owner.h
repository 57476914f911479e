// Keeps the semantics tree last sent to the host and sends only what changed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "toolkit/semantics/semantics_tree.h"

namespace tk {

// What a new tree changes against the last one sent.
struct SemanticsDiff {
  std::vector<const SemanticsNode*> changed;  // new or different, parents first
  std::vector<std::uint64_t> removed;
  std::vector<std::string> announcements;  // live nodes whose name is new
  bool roots_changed = false;
  bool empty() const { return changed.empty() && removed.empty() && !roots_changed; }
};

class SemanticsOwner {
 public:
  // Off until an assistive technology looks; turning it on sends the whole tree with the next pass.
  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }

  // Something that the tree reads (a build, the layout, the focus) may have changed.
  void markNeedsUpdate() { needs_update_ = true; }
  bool needsUpdate() const { return enabled_ && needs_update_; }

  // Builds the tree of `root` and sends the host what changed, if anything did.
  void update(Element* root, SemanticsFocus focus);

  // The difference of `tree` against the last sent one (the first tree announces nothing).
  SemanticsDiff diff(const SemanticsTree& tree) const;

 private:
  void send(const SemanticsTree& tree, const SemanticsDiff& diff);

  bool enabled_ = false;
  bool needs_update_ = false;
  bool sent_once_ = false;
  std::map<std::uint64_t, SemanticsNode> sent_;
  std::vector<std::uint64_t> sent_roots_;
};

}  // namespace tk
