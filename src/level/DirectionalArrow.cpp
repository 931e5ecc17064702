#include "level/DirectionalArrow.h"

#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "platform/core/engine.h"
#include "session/MConstants.h"
#include "session/PlayerDataController.h"

#include <cmath>
#include <cstdio>

namespace qm {

using Mode = MConstants::GAME_MODES;

void DirectionalArrow::onStart() {
  object().setShown(MConstants::CurrentGameMode == Mode::TRUCK_PARKING);
}

void DirectionalArrow::onUpdate(float) {
  if (target) object().lookAt(target->position());
}

}  // namespace qm
