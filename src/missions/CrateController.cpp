/*
 * Detaches and tags the crate at start, then checks what each collision hit and reports a lost
 * level for ground or water.
 */
#include "missions/CrateController.h"

#include "level/HudMenuManager.h"
#include "platform/physics/rigid_body.h"
#include "session/MConstants.h"

namespace qm {

void CrateController::reflect(TypeBuilder<CrateController>&) {}

void CrateController::onStart() {
  object().setParent(nullptr, true);
  object().setTag("Goods");
}

void CrateController::onCollisionEnter(const Collision& collision) {
  // A collision without a collider is dropped before its object is asked for.
  if (!collision.collider || MConstants::CurrentGameMode == MConstants::GAME_MODES::FREE) return;
  const SceneObject& other = collision.object();
  if (other.compareTag("Land") || other.compareTag("Water")) HudMenuManager::LoseLevel();
}

}  // namespace qm
