// Resolves the tones of a light scheme's roles from their rules: each role's own tone, moved where
// needed to reach a contrast ratio with its background or a tone distance from its partner.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tk::color {

// How role A of a pair stands to role B. Nearer/farther are measured from the surfaces, which are
// light here, so "farther" means darker.
enum class TonePolarity { nearer, farther, lighter, darker };

// Two roles whose tones must stay at least `delta` apart, e.g. a container and its accent.
struct TonePair {
  int roleA = 0;
  int roleB = 0;
  double delta = 0;
  TonePolarity polarity = TonePolarity::nearer;
  // Keep both roles on the same side of the T50-59 band, where neither light nor dark text reads well.
  bool stayTogether = false;
};

inline constexpr int kNoRole = -1;

struct RoleRule {
  // The role's tone when nothing forces it elsewhere.
  double tone = 0;
  // Other roles are drawn on this one, so it keeps out of the T50-59 band.
  bool isBackground = false;
  // Index of the role this one is drawn on, or kNoRole.
  int background = kNoRole;
  // Least WCAG contrast ratio with `background`.
  double contrast = 1.0;
  // Set on both roles of a pair; the pair's constraint replaces the plain contrast rule.
  std::optional<TonePair> pair;
};

// One tone per rule, in the rules' order. Rules refer to each other by index; a role's backgrounds
// must not lead back to itself.
std::vector<double> resolveRoleTones(std::span<const RoleRule> rules);

}  // namespace tk::color
