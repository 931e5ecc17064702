/*
 * Instantiates a template above its own object and points the scene at the copy. Camera and
 * controls fall back to the first ones registered with the vehicle kit, while minimap and follower
 * are used only when set. Each spawn overwrites the spawned reference, and nothing here removes
 * the earlier vehicle.
 */
#include "platform/vehicle/vehicle_spawn_point.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/follow_target.h"
#include "platform/vehicle/minimap.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_kit.h"

namespace qm {

void VehicleSpawnPoint::spawn() { spawnTemplate(vehicle); }

void VehicleSpawnPoint::spawnTemplate(Ref<SceneObject> templ) {
  // Thrown before anything is changed, so spawned still names the previous vehicle.
  if (!templ) throw DataError("no vehicle template to spawn");
  const SceneObject& here = object();
  // The lift is added along the Y axis of the position, whatever the spawn point's tilt.
  SceneObject& made = engine().instantiate(*templ, here.position() + Vec3(0, lift, 0), here.rotation());
  spawned = Ref<SceneObject>(made);
  VehicleController* v = made.getComponentInChildren<VehicleController>();
  VehicleKit& kit = engine().system<VehicleKit>();
  // Set before collectVehicles runs below. When playerDriven is off, the copy keeps the template's
  // own value.
  if (v && playerDriven) v->allowDrivingInput = true;
  // The camera is handed null when the copy holds no VehicleController.
  if (VehicleCamera* cam = camera ? camera.get() : kit.camera()) cam->follow(v);
  if (DrivingControls* c = controls ? controls.get() : kit.controls()) c->collectVehicles();
  if (minimap) minimap->setTarget(spawned);
  if (follower) {
    follower->setTarget(spawned);
    follower->setEnabled(true);
  }
}

void VehicleSpawnPoint::onStart() {
  if (spawnOnStart) spawn();
}

void VehicleSpawnPoint::reflect(TypeBuilder<VehicleSpawnPoint>& t) {
  t.field("vehicle", &VehicleSpawnPoint::vehicle)
      .field("camera", &VehicleSpawnPoint::camera)
      .field("controls", &VehicleSpawnPoint::controls)
      .field("minimap", &VehicleSpawnPoint::minimap)
      .field("follower", &VehicleSpawnPoint::follower)
      .field("lift", &VehicleSpawnPoint::lift)
      .field("playerDriven", &VehicleSpawnPoint::playerDriven)
      .field("spawnOnStart", &VehicleSpawnPoint::spawnOnStart)
      .field("spawned", &VehicleSpawnPoint::spawned)
      .op("Spawn", &VehicleSpawnPoint::spawn)
      .op("SpawnTemplate", &VehicleSpawnPoint::spawnTemplate);
}

}  // namespace qm
