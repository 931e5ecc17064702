#pragma once
// One environment button: its price, and its lock overlay hidden once the profile
// has the environment unlocked.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/ui/text.h"

#include <cstdint>

namespace qm {

class EnvironmentLockController : public Component {
  QM_COMPONENT(EnvironmentLockController, Component)

 public:
  std::int32_t EnvironmentId = 1;
  Ref<SceneObject> lockOverLay;
  Ref<Text> priceText;

  void onEnable() override;
};

}  // namespace qm
