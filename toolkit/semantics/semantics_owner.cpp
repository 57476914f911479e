// The host gets flat arrays that live for the call; the owner keeps its own copy to compare against.
#include "toolkit/semantics/semantics_owner.h"

#include <set>

#include "toolkit/host/host.h"

namespace tk {

void SemanticsOwner::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Whoever looks next starts from nothing and gets every node.
  sent_.clear();
  sent_roots_.clear();
  sent_once_ = false;
  needs_update_ = enabled;
}

SemanticsDiff SemanticsOwner::diff(const SemanticsTree& tree) const {
  SemanticsDiff result;
  std::set<std::uint64_t> present;
  for (const SemanticsNode& node : tree.nodes) {
    present.insert(node.id);
    auto old = sent_.find(node.id);
    const bool is_new = old == sent_.end();
    if (is_new || !(old->second == node)) result.changed.push_back(&node);
    if (sent_once_ && node.has(TB_SEMANTICS_STATE_LIVE) && !node.name.empty() &&
        (is_new || old->second.name != node.name))
      result.announcements.push_back(node.name);
  }
  for (const auto& [id, node] : sent_)
    if (!present.count(id)) result.removed.push_back(id);
  result.roots_changed = tree.roots != sent_roots_;
  return result;
}

void SemanticsOwner::update(Element* root, SemanticsFocus focus) {
  needs_update_ = false;
  if (!enabled_) return;
  SemanticsTree tree = buildSemanticsTree(root, focus);
  SemanticsDiff changes = diff(tree);
  if (!changes.empty() || !sent_once_) send(tree, changes);
  sent_.clear();
  for (SemanticsNode& node : tree.nodes) sent_.emplace(node.id, std::move(node));
  sent_roots_ = std::move(tree.roots);
  sent_once_ = true;
}

void SemanticsOwner::send(const SemanticsTree& tree, const SemanticsDiff& diff) {
  if (!hasHost()) return;
  const TbHostApi& api = host();
  if (api.update_semantics) {
    std::vector<TbSemanticsNode> nodes;
    nodes.reserve(diff.changed.size());
    for (const SemanticsNode* node : diff.changed)
      nodes.push_back(TbSemanticsNode{node->id, static_cast<TbSemanticsRole>(node->role), node->name.c_str(),
                                      node->description.c_str(), node->states, node->action, node->rect.left,
                                      node->rect.top, node->rect.width, node->rect.height,
                                      node->children.data(), node->children.size()});
    const TbSemanticsUpdate update{nodes.data(),        nodes.size(),      diff.removed.data(),
                                   diff.removed.size(), tree.roots.data(), tree.roots.size()};
    api.update_semantics(api.host, &update);
  }
  if (api.announce)
    for (const std::string& message : diff.announcements) api.announce(api.host, message.c_str());
}

}  // namespace tk
