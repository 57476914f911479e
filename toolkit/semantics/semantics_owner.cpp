// The host gets flat arrays that live for the call; the owner keeps its own copy to compare against.
#include "toolkit/semantics/semantics_owner.h"

#include <algorithm>

#include "toolkit/host/host.h"

namespace tk {

SemanticsOwner::~SemanticsOwner() {
  dropPending();
}

void SemanticsOwner::dropPending() {
  pending_.clear();
  if (settle_timer_ != 0 && hasUiLoop()) uiLoop().cancelTimer(settle_timer_);
  settle_timer_ = 0;
}

void SemanticsOwner::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  dropPending();
  // Whoever looks next starts from nothing and gets every node.
  sent_.clear();
  sent_roots_.clear();
  shown_.clear();
  sent_once_ = false;
  needs_update_ = enabled;
}

SemanticsDiff SemanticsOwner::diff(const SemanticsTree& tree) const {
  SemanticsDiff result;
  std::set<std::uint64_t> present;
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const SemanticsNode& node = tree.nodes[i];
    present.insert(node.id);
    auto old = sent_.find(node.id);
    const bool is_new = old == sent_.end();
    if (is_new || !(old->second == node)) result.changed.push_back(&node);
    const bool news = sent_once_ && !node.name.empty() && (is_new || old->second.name != node.name);
    if (news && node.announce == Announce::atOnce && i < tree.shown)
      result.announcements.push_back(node.name);
    // Whether it shows is asked once it has settled: a change made as the route on top leaves (a dialog's
    // button that changes the screen beneath and closes the dialog) is news once the screen shows again.
    if (news && node.announce == Announce::onceSettled) result.settling.emplace_back(node.id, node.name);
  }
  for (const auto& [id, node] : sent_)
    if (!present.count(id)) result.removed.push_back(id);
  result.roots_changed = tree.roots != sent_roots_;
  return result;
}

void SemanticsOwner::update(Element* root, const Element* focused) {
  needs_update_ = false;
  if (!enabled_) return;
  SemanticsTree tree = buildSemanticsTree(root, focused);
  SemanticsDiff changes = diff(tree);
  if (!changes.empty() || !sent_once_) send(tree, changes);
  // A name that changes while it waits is told once, in the place of its first change.
  for (auto& change : changes.settling) {
    auto waiting = std::find_if(pending_.begin(), pending_.end(),
                                [&](const auto& p) { return p.first == change.first; });
    if (waiting != pending_.end())
      waiting->second = std::move(change.second);
    else
      pending_.push_back(std::move(change));
  }
  if (!changes.settling.empty()) {
    if (settle_timer_ != 0) uiLoop().cancelTimer(settle_timer_);
    settle_timer_ = uiLoop().startTimer(kAnnouncementSettle, Repeat::once, [this] { announceSettled(); });
  }
  shown_.clear();
  for (std::size_t i = 0; i < tree.shown; ++i) shown_.insert(tree.nodes[i].id);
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
    // The strings and child arrays are borrowed from the tree, not copied, so these entries are
    // good only until this call returns.
    for (const SemanticsNode* node : diff.changed)
      nodes.push_back(TbSemanticsNode{node->id, static_cast<TbSemanticsRole>(node->role), node->name.c_str(),
                                      node->description.c_str(), node->states, node->action, node->rect.left,
                                      node->rect.top, node->rect.width, node->rect.height,
                                      node->children.data(), node->children.size()});
    const TbSemanticsUpdate update{nodes.data(),        nodes.size(),      diff.removed.data(),
                                   diff.removed.size(), tree.roots.data(), tree.roots.size()};
    api.update_semantics(api.host, &update);
  }
  // Each callback is optional by itself; announcements go out after the update, in tree order.
  if (api.announce)
    for (const std::string& message : diff.announcements) api.announce(api.host, message.c_str());
}

void SemanticsOwner::announceSettled() {
  settle_timer_ = 0;
  const auto settled = std::exchange(pending_, {});
  if (!hasHost() || !host().announce) return;
  // A name hidden by a screen or dialog on top, or already replaced, is no news any more.
  for (const auto& [id, name] : settled) {
    auto node = sent_.find(id);
    if (node != sent_.end() && shown_.count(id) && node->second.announce == Announce::onceSettled &&
        node->second.name == name)
      host().announce(host().host, name.c_str());
  }
}

}  // namespace tk
