// The woodblock picture and its bounce: up to 10 pixels up over 100 ms, then back to its place.
#pragma once

#include "toolkit/animation/ticker.h"
#include "toolkit/widgets/framework.h"

namespace tokbell {

// What the home screen tells the woodblock at every rebuild.
enum class BounceControl {
  stop,           // hold still; a running bounce ends where it is
  playFromStart,  // start a bounce from offset 0, ending a running one first
};

inline constexpr tk::Duration kBounceDuration{100000};
inline constexpr double kBounceHeight = 10.0;
inline constexpr double kWoodblockSize = 100.0;
inline constexpr const char* kWoodblockAsset = "assets/svg/woodblock.svg";

class WoodblockBounce : public tk::StatefulWidget {
 public:
  explicit WoodblockBounce(BounceControl control, tk::Key key = {})
      : tk::StatefulWidget(std::move(key)), control_(control) {}
  std::unique_ptr<tk::State> createState() const override;
  BounceControl control() const { return control_; }

 private:
  BounceControl control_;
};

// An offset as the program prints it: the shortest decimal that reads back the same, ".0" on whole numbers;
// "NaN", "Infinity" and "-Infinity" for what is not a number.
std::string formatOffset(double offset);

}  // namespace tokbell
