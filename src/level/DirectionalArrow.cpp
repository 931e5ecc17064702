/*
 * Shows its object only if the scene starts in TRUCK_PARKING mode, and turns it towards target on
 * each update; without a target the rotation is left alone.
 */
#include "level/DirectionalArrow.h"

#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "session/MConstants.h"

namespace qm {

using Mode = MConstants::GAME_MODES;

void DirectionalArrow::reflect(TypeBuilder<DirectionalArrow>& t) { t.field("target", &DirectionalArrow::target); }

void DirectionalArrow::onStart() {
  object().setShown(MConstants::CurrentGameMode == Mode::TRUCK_PARKING);
}

void DirectionalArrow::onUpdate(float) {
  if (target) object().lookAt(target->position());
}

}  // namespace qm
