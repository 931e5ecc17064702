#include "missions/CreateCheckPoint.h"

#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "missions/CheckPointController.h"
#include "missions/FreeModeGarbage.h"
#include "missions/GarbageInfo.h"
#include "missions/GoodsBehaviourController.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_kit.h"
#include "session/MConstants.h"

namespace qm {

void CreateCheckPoint::createObject() {
  if (!clone) return;
  SceneObject& copy = engine().instantiate(*clone, parent.get());
  if (transformPos) copy.setPosition(transformPos->position());
}

}  // namespace qm
