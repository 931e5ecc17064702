#pragma once
// One game of the second catalogue holder, CrossPromotionData (the same six members as AdsList):
// pictures are PNG paths under data/ (the wide one may be empty), the bundle id is
// the game's store application id, the rating is shown as written.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <string>

namespace qm {

class AdsData : public Component {
  QM_COMPONENT(AdsData, Component)

 public:
  std::string Name;
  std::string Icon;           // square picture
  std::string RectangleIcon;  // wide picture, or empty
  std::string BundleId;
  std::string PunchLine;
  std::string Rating;
};

}  // namespace qm
