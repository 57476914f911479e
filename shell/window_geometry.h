// The window's sizes, shared with the tests that check the layouts at them.
#pragma once

namespace tokbell {

inline constexpr int kDefaultWindowWidth = 1280;
inline constexpr int kDefaultWindowHeight = 720;
// The smallest view in which every control of both screens and both dialogs fits at text scale 1, with the
// floating message clear of the woodblock.
inline constexpr int kMinimumViewWidth = 400;
inline constexpr int kMinimumViewHeight = 440;

}  // namespace tokbell
