/*
 * Moves and turns an object after its target in the late update, with position and rotation damped
 * separately.
 */
#include "platform/vehicle/follow_target.h"

#include "platform/core/scene_object.h"

#include <cmath>

namespace qm {

void FollowTarget::onLateUpdate(float dt) {
  if (!target) return;
  SceneObject& self = object();
  const SceneObject& t = *target;
  if (followPosition) {
    const Vec3 wanted = t.position() + (localOffset ? t.rotation() * offset : offset);
    // The exponential makes the pace independent of the frame rate: at damping 5 and a dt of 0.02,
    // 1 - exp(-0.1) closes about 9.5% of the gap, and two steps of 0.01 close the same.
    const float k = positionDamping > 0 ? 1.0f - std::exp(-positionDamping * dt) : 1.0f;
    self.setPosition(self.position() + (wanted - self.position()) * k);
  }
  if (followRotation) {
    const float k = rotationDamping > 0 ? 1.0f - std::exp(-rotationDamping * dt) : 1.0f;
    self.setRotation(glm::slerp(self.rotation(), t.rotation(), k));
  }
}

void FollowTarget::reflect(TypeBuilder<FollowTarget>& t) {
  t.field("target", &FollowTarget::target)
      .field("offset", &FollowTarget::offset)
      .field("localOffset", &FollowTarget::localOffset)
      .field("followPosition", &FollowTarget::followPosition)
      .field("followRotation", &FollowTarget::followRotation)
      .field("positionDamping", &FollowTarget::positionDamping)
      .field("rotationDamping", &FollowTarget::rotationDamping)
      .op("SetTarget", &FollowTarget::setTarget);
}

}  // namespace qm
