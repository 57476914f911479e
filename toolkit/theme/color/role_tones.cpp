// Resolves the tones of a light scheme's roles from their rules: each role's own tone, moved where
// needed to reach a contrast ratio with its background or a tone distance from its partner.
#include "toolkit/theme/color/role_tones.h"

#include <algorithm>
#include <cassert>

#include "toolkit/theme/color/tone_contrast.h"

namespace tk::color {
namespace {

// Tones in [50, 60) are too dark for dark text and too light for light text.
bool inAwkwardBand(double tone) {
  return tone >= 50.0 && tone < 60.0;
}

// The nearest tone to `wanted` that reaches `ratio` against `background`.
double reaching(double wanted, double background, double ratio) {
  return ratioOfTones(background, wanted) >= ratio ? wanted : foregroundTone(background, ratio);
}

class Resolver {
 public:
  explicit Resolver(std::span<const RoleRule> rules)
      : rules_(rules), tones_(rules.size()), resolving_(rules.size(), false) {}

  double tone(int role) {
    assert(role >= 0 && static_cast<std::size_t>(role) < rules_.size() &&
           "role rule refers to a missing role");
    if (tones_[role]) return *tones_[role];
    assert(!resolving_[role] && "role rules: a role's chain of backgrounds leads back to itself");
    resolving_[role] = true;
    const double resolved = rules_[role].pair ? pairedTone(role) : singleTone(role);
    resolving_[role] = false;
    tones_[role] = resolved;
    return resolved;
  }

 private:
  double singleTone(int role) {
    const RoleRule& rule = rules_[role];
    if (rule.background == kNoRole) return rule.tone;
    const double background = tone(rule.background);
    double answer = reaching(rule.tone, background, rule.contrast);
    if (rule.isBackground && inAwkwardBand(answer)) {
      answer = ratioOfTones(49.0, background) >= rule.contrast ? 49.0 : 60.0;
    }
    return answer;
  }

  double pairedTone(int role) {
    const RoleRule& rule = rules_[role];
    const TonePair& pair = *rule.pair;
    assert((pair.roleA == role || pair.roleB == role) && "a tone pair must include the role that holds it");
    assert(rule.background != kNoRole && "a role in a tone pair needs a background to contrast with");
    const bool aIsNearer = pair.polarity == TonePolarity::nearer || pair.polarity == TonePolarity::lighter;
    const int nearerRole = aIsNearer ? pair.roleA : pair.roleB;
    const RoleRule& nearer = rules_[aIsNearer ? pair.roleA : pair.roleB];
    const RoleRule& farther = rules_[aIsNearer ? pair.roleB : pair.roleA];

    const double background = tone(rule.background);
    double nearTone = reaching(nearer.tone, background, nearer.contrast);
    double farTone = reaching(farther.tone, background, farther.contrast);

    // The farther role is the darker one; push it away first, and the nearer one only when the
    // farther one hits black.
    if (nearTone - farTone < pair.delta) {
      farTone = std::clamp(nearTone - pair.delta, 0.0, 100.0);
      if (nearTone - farTone < pair.delta) nearTone = std::clamp(farTone + pair.delta, 0.0, 100.0);
    }

    if (inAwkwardBand(nearTone)) {
      nearTone = 49.0;
      farTone = std::min(farTone, nearTone - pair.delta);
    } else if (inAwkwardBand(farTone)) {
      if (pair.stayTogether) {
        nearTone = 49.0;
        farTone = std::min(farTone, nearTone - pair.delta);
      } else {
        farTone = 49.0;
      }
    }
    return role == nearerRole ? nearTone : farTone;
  }

  std::span<const RoleRule> rules_;
  std::vector<std::optional<double>> tones_;
  std::vector<bool> resolving_;
};

}  // namespace

std::vector<double> resolveRoleTones(std::span<const RoleRule> rules) {
  Resolver resolver(rules);
  std::vector<double> tones;
  tones.reserve(rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) tones.push_back(resolver.tone(static_cast<int>(i)));
  return tones;
}

}  // namespace tk::color
