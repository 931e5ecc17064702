#pragma once
// Places a vehicle template in the scene and hands it to the scene's camera,
// on-screen controls, minimap and follower: the kit's counterpart of a level's
// truck spawner, used by test scenes and scripts.
//   call Spawn VehicleSpawnPoint.Spawn
//   call Spawn VehicleSpawnPoint.SpawnTemplate {"template":"Truck3"}

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class DrivingControls;
class FollowTarget;
class Minimap;
class VehicleCamera;

class VehicleSpawnPoint : public Component {
  QM_COMPONENT(VehicleSpawnPoint, Component)

  Ref<SceneObject> vehicle;  // template to copy (a template reference)
  Ref<VehicleCamera> camera;  // optional: the scene's first vehicle camera when unset
  Ref<DrivingControls> controls;  // optional: the scene's first controls when unset
  Ref<Minimap> minimap;
  Ref<FollowTarget> follower;
  float lift = 1.0f;           // m above the spawn point
  bool playerDriven = true;    // allow driving input and hand it to the controls
  bool spawnOnStart = false;
  Ref<SceneObject> spawned;    // the last vehicle placed

  // Copies `vehicle` at this object's position (raised by lift) and rotation.
  void spawn();
  void spawnTemplate(Ref<SceneObject> templ);

  void onStart() override;
};

}  // namespace qm
