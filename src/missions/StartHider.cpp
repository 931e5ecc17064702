/*
 * Hides the component's own object when a collider whose object is tagged PlayerCollider enters
 * its trigger.
 */
#include "missions/StartHider.h"

#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"

namespace qm {

void StartHider::reflect(TypeBuilder<StartHider>&) {}

void StartHider::onTriggerEnter(Collider& other) {
  if (other.object().compareTag("PlayerCollider")) object().setShown(false);
}

}  // namespace qm
