#pragma once
// Keeps its object with a target: at the target's position plus an offset (in
// the target's axes when localOffset is set), turned like it when followRotation
// is set. Dampings are rates (1/s); 0 follows at once. Runs after every update.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

namespace qm {

class FollowTarget : public Component {
  QM_COMPONENT(FollowTarget, Component)

  Ref<SceneObject> target;
  Vec3 offset{0, 0, 0};
  bool localOffset = false;
  bool followPosition = true;
  bool followRotation = false;
  float positionDamping = 0;
  float rotationDamping = 0;

  void setTarget(Ref<SceneObject> t) { target = std::move(t); }
  void onLateUpdate(float dt) override;
};

}  // namespace qm
