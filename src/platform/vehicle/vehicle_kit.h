#pragma once
// The vehicle kit's shared parts: the global steering flags, the per-engine
// registry of vehicles, controls, cameras and skid marks, and the hooks through
// which the game adds its own trigger and contact rules to every vehicle.
//
//   auto& kit = engine.system<VehicleKit>();
//   kit.addTriggerRule([](VehicleController& v, Collider& other, VehicleTriggerPhase phase) {
//     if (phase == VehicleTriggerPhase::Enter && other.object().compareTag("Water")) ...
//   });
//   kit.addContactRule([](VehicleController& v, const Collision& c, CrashResponse& r) {
//     if (c.object().compareTag("Bricks")) r.shake = false;
//   });
//   kit.addStepRule([](VehicleController& v, float) {
//     if (RigidBody* b = v.rigidBody()) b->setDrag(v.throttleInput() == 0 ? 5.0f : 0.05f);
//   });
//
// Rules run in the order they were added, for every vehicle controller of the
// engine (the player's truck and kit-driven AI vehicles alike).

#include "platform/core/engine.h"

#include <functional>
#include <vector>

namespace qm {

class Collider;
struct Collision;
class DrivingControls;
class SkidMarks;
class VehicleCamera;
class VehicleController;

// Process-wide steering flags of the on-screen controls (the settings set them):
// tilt steering when useAccelerometer is on, the on-screen wheel when
// useSteeringWheel is on (tilt wins when both are), the left and right buttons
// when both are off. Registered as the static class "DrivingSettings".
struct DrivingSettings {
  static inline bool useAccelerometer = false;
  static inline bool useSteeringWheel = false;
  // The on-screen controls wait for a touch and give way to keys and gamepads
  // (off: always shown as the game says). touchInUse: a finger drives now.
  static inline bool touchControlsAfterTouch = false;
  static inline bool touchInUse = false;
  static void registerStatic();
};

enum class VehicleTriggerPhase { Enter, Stay, Exit };

// What the vehicle's own crash response does for one contact; rules may clear parts.
struct CrashResponse {
  bool sound = true;
  bool sparks = true;
  bool shake = true;
};

// Called once per other collider as the vehicle (any of its colliders) enters it,
// once per step while it stays, and once as the last of its colliders leaves.
using VehicleTriggerRule = std::function<void(VehicleController&, Collider& other, VehicleTriggerPhase)>;
// Called for every collision the vehicle's body reports, before its crash response.
using VehicleContactRule = std::function<void(VehicleController&, const Collision&, CrashResponse&)>;
// Called every physics step of every active vehicle, once its inputs for the step
// are known and before its wheels push (dt in seconds).
using VehicleStepRule = std::function<void(VehicleController&, float dt)>;

class VehicleKit : public EngineSystem {
 public:
  explicit VehicleKit(Engine& engine) : engine_(engine) {}

  Engine& engine() const { return engine_; }

  // --- rules -----------------------------------------------------------------------
  int addTriggerRule(VehicleTriggerRule rule);
  int addContactRule(VehicleContactRule rule);
  int addStepRule(VehicleStepRule rule);
  void removeRule(int id);
  void runTriggerRules(VehicleController& v, Collider& other, VehicleTriggerPhase phase);
  void runContactRules(VehicleController& v, const Collision& c, CrashResponse& response);
  void runStepRules(VehicleController& v, float dt);

  // --- registry (components register while they exist in the scene) ------------------
  // Vehicle controllers in the order they were created.
  const std::vector<VehicleController*>& vehicles() const { return vehicles_; }
  // The vehicle controller created last that is still there; nullptr when none.
  VehicleController* lastVehicle() const { return vehicles_.empty() ? nullptr : vehicles_.back(); }
  // The first on-screen controls of the scene, shown or not; nullptr when none.
  DrivingControls* controls() const { return controls_.empty() ? nullptr : controls_.front(); }
  // The first vehicle camera; nullptr when none.
  VehicleCamera* camera() const { return cameras_.empty() ? nullptr : cameras_.front(); }
  const std::vector<VehicleCamera*>& cameras() const { return cameras_; }
  SkidMarks* skidMarks() const { return skidMarks_.empty() ? nullptr : skidMarks_.front(); }

  void add(VehicleController& v) { vehicles_.push_back(&v); }
  void remove(VehicleController& v) { std::erase(vehicles_, &v); }
  void add(DrivingControls& c) { controls_.push_back(&c); }
  void remove(DrivingControls& c) { std::erase(controls_, &c); }
  void add(VehicleCamera& c) { cameras_.push_back(&c); }
  void remove(VehicleCamera& c) { std::erase(cameras_, &c); }
  void add(SkidMarks& s) { skidMarks_.push_back(&s); }
  void remove(SkidMarks& s) { std::erase(skidMarks_, &s); }

 private:
  Engine& engine_;
  int nextRule_ = 1;
  std::vector<std::pair<int, VehicleTriggerRule>> triggerRules_;
  std::vector<std::pair<int, VehicleContactRule>> contactRules_;
  std::vector<std::pair<int, VehicleStepRule>> stepRules_;
  std::vector<VehicleController*> vehicles_;
  std::vector<DrivingControls*> controls_;
  std::vector<VehicleCamera*> cameras_;
  std::vector<SkidMarks*> skidMarks_;
};

// Registers the vehicle kit's component types and DrivingSettings (idempotent).
void registerVehicleTypes();

}  // namespace qm
