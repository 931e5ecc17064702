#pragma once
// The ways a level is lost in the world, and the pickups: obstacles that end the
// level with a crash view, cargo crates that must not fall off, the explosion rig
// of the finish area, fuel pickups, and the spawners that place a vehicle or an
// obstacle when the level starts. The truck's own water, parking-damage and fuel
// rules live in TruckRules.h.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

#include <string>
#include <vector>

namespace qm {

class WaypointRoute;

// An obstacle: a vehicle touching it ends the level after 2 s, while the crash
// camera circles the obstacle and it blinks in the crash material.
class HurdleCollider : public Component {
 public:
  std::string mat;  // the obstacle's own material, taken when it starts

  void gameOver();

  void onStart() override;
  void onCollisionEnter(const Collision& collision) override;

  static void reflect(TypeBuilder<HurdleCollider>& t);

 private:
  Routine Blink();
};

// A crate of cargo: it leaves the truck's hierarchy when it starts, and outside
// free roam a crate that lands on the ground or in water loses the level.
class CrateController : public Component {
 public:
  void onStart() override;
  void onCollisionEnter(const Collision& collision) override;

  static void reflect(TypeBuilder<CrateController>&) {}
};

// The explosion rig the finish area sets off.
class ExplosionController : public Component {
 public:
  std::vector<Ref<SceneObject>> partsToDeactive;  // hidden at the explosion
  std::vector<Ref<SceneObject>> partsToExplode;   // each with a rigid body: thrown
  Ref<SceneObject> particle;                      // the explosion effect

  static constexpr float kForce = 100;
  static constexpr float kRadius = 20;
  static constexpr float kUpwards = 20;

  void Explode();

  static void reflect(TypeBuilder<ExplosionController>& t);
};

// A fuel pickup: anything entering the volume hides the pickup for 5 s. The fuel
// itself comes from the truck's rule for volumes tagged "Fuel".
class FuelTrigger : public Component {
 public:
  Ref<SceneObject> FuelPoint;  // the visible pickup

  static constexpr double kReturnSeconds = 5;

  void ReActive();

  void onTriggerEnter(Collider& other) override;

  static void reflect(TypeBuilder<FuelTrigger>& t);
};

// Places a copy of a vehicle or obstacle template where it stands.
class HurdleCreator : public Component {
 public:
  Ref<SceneObject> eneyVehicle;

  void onStart() override;

  static void reflect(TypeBuilder<HurdleCreator>& t);
};

// Places one of its AI vehicle templates, drawn at random, 1 unit above itself and
// sends it along its route.
class EnemySelfCreater : public Component {
 public:
  std::vector<Ref<SceneObject>> eneyVehicle;  // each with the kit's AIDriver
  Ref<WaypointRoute> waypointsContainer;

  void onStart() override;

  static void reflect(TypeBuilder<EnemySelfCreater>& t);
};

// A coin pickup without behaviour.
class CoinCollector : public Component {
 public:
  void stopAnim() {}
  void onTriggerEnter(Collider&) override {}

  static void reflect(TypeBuilder<CoinCollector>& t) { t.op("stopAnim", &CoinCollector::stopAnim); }
};

// Holds a reference for the level designer; no behaviour.
class ObjectRepositioner : public Component {
 public:
  Ref<SceneObject> enemy;

  static void reflect(TypeBuilder<ObjectRepositioner>& t) { t.field("enemy", &ObjectRepositioner::enemy); }
};

}  // namespace qm
