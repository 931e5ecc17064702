#pragma once
// Truck parking: a chain of bays. Entering a bay holds the truck for the HUD's
// 1.25 s fill, counts the bay, makes it the reset place, and then shows the next
// bay under the direction arrow.

#include "platform/core/component.h"

namespace qm {

class ParkingPoints : public Component {
  QM_COMPONENT(ParkingPoints, Component)

  bool isPickPoint = false;                         // not read
  Ref<SceneObject> target;                          // where the reset returns the truck once entered
  bool isResetPoint = false;                        // not read
  Ref<SceneObject> pickMesh;                        // the bay's marker
  Ref<SceneObject> NextPoint;                       // shown when the bay is done
  Ref<SceneObject> CurrentCamera;                   // hidden when the bay is done
  Ref<SceneObject> playercar;                       // the object of the collider that entered

  void TurnOnNextPoint();
  void FreezPlayerVehicle();

  void onTriggerEnter(Collider& other) override;
};

}  // namespace qm
