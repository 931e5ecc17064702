#pragma once
// A second holder of a promotion catalogue (AdsData records). Nothing reads it;
// it is kept so that scene data carrying it loads.

#include "monetisation/AdsData.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

#include <vector>

namespace qm {

class CrossPromotionData : public Component {
  QM_COMPONENT(CrossPromotionData, Component)

 public:
  std::vector<Ref<AdsData>> adsData;
};

}  // namespace qm
