// The about screen: version, links and the update check.
#pragma once

#include "toolkit/widgets/framework.h"

namespace tokbell {

class AboutPage : public tk::StatefulWidget {
 public:
  std::unique_ptr<tk::State> createState() const override { return makeState(); }
  std::unique_ptr<tk::State> makeState() const;
};

}  // namespace tokbell
