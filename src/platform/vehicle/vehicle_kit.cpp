/*
 * Keeps the game's rules in three lists, one per kind of event, runs them for a vehicle, and
 * enters the kit's component types in the global registry. All three lists draw their ids from one
 * counter, so removeRule needs only the id and not the kind. Each run method walks a copy of its
 * list, so a rule may change the lists while they are being run.
 */
#include "platform/vehicle/vehicle_kit.h"

#include "platform/core/registry.h"
#include "platform/vehicle/ai_brake_zone.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/ai_opponent.h"
#include "platform/vehicle/driving_button.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/follow_target.h"
#include "platform/vehicle/hood_view_handler.h"
#include "platform/vehicle/minimap.h"
#include "platform/vehicle/skid_marks.h"
#include "platform/vehicle/steering_wheel_control.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_sounds.h"
#include "platform/vehicle/vehicle_spawn_point.h"
#include "platform/vehicle/waypoint_route.h"
#include "platform/vehicle/waypoint_reverse.h"
#include "platform/vehicle/waypoint_stop.h"
#include "platform/vehicle/wheel_collider.h"

#include <algorithm>

namespace qm {

void DrivingSettings::registerStatic() {
  Registry::global()
      .addStatic("DrivingSettings")
      .field("useAccelerometer", &DrivingSettings::useAccelerometer)
      .field("useSteeringWheel", &DrivingSettings::useSteeringWheel)
      .reset([] {
        // Resets the two touch flags as well, though they are not registered as fields; statics
        // would otherwise keep their values for the life of the process.
        DrivingSettings::useAccelerometer = DrivingSettings::useSteeringWheel = false;
        DrivingSettings::touchControlsAfterTouch = DrivingSettings::touchInUse = false;
      });
}

// Returns the id the rule was stored under, then moves the counter on: the first rule gets 1, the
// next 2, even if it is of another kind.
int VehicleKit::addTriggerRule(VehicleTriggerRule rule) {
  triggerRules_.emplace_back(nextRule_, std::move(rule));
  return nextRule_++;
}

int VehicleKit::addContactRule(VehicleContactRule rule) {
  contactRules_.emplace_back(nextRule_, std::move(rule));
  return nextRule_++;
}

int VehicleKit::addStepRule(VehicleStepRule rule) {
  stepRules_.emplace_back(nextRule_, std::move(rule));
  return nextRule_++;
}

// At most one of the three erases finds the id, and an unknown id changes nothing. A run already
// in progress still calls the removed rule from its copy.
void VehicleKit::removeRule(int id) {
  std::erase_if(triggerRules_, [id](const auto& r) { return r.first == id; });
  std::erase_if(contactRules_, [id](const auto& r) { return r.first == id; });
  std::erase_if(stepRules_, [id](const auto& r) { return r.first == id; });
}

void VehicleKit::runStepRules(VehicleController& v, float dt) {
  // Spares the copy below, which is made for each vehicle on every physics step.
  if (stepRules_.empty()) return;
  const auto rules = stepRules_;
  for (const auto& [id, rule] : rules) rule(v, dt);
}

void VehicleKit::runTriggerRules(VehicleController& v, Collider& other, VehicleTriggerPhase phase) {
  // A rule may add or remove rules; run the ones there were when the event came.
  const auto rules = triggerRules_;
  for (const auto& [id, rule] : rules) rule(v, other, phase);
}

// The rules share one response, so a later rule sees what earlier ones cleared and can set it
// again.
void VehicleKit::runContactRules(VehicleController& v, const Collision& c, CrashResponse& response) {
  const auto rules = contactRules_;
  for (const auto& [id, rule] : rules) rule(v, c, response);
}

void registerVehicleTypes() {
  DrivingSettings::registerStatic();
  Registry& r = Registry::global();
  r.add<WheelCollider>();
  r.add<VehicleController>();
  r.add<VehicleCamera>();
  r.add<HoodViewHandler>();
  r.add<DrivingButton>();
  r.add<SteeringWheelControl>();
  r.add<DrivingControls>();
  r.add<SkidMarks>();
  r.add<FollowTarget>();
  r.add<Minimap>();
  r.add<WaypointRoute>();
  r.add<WaypointStop>();
  r.add<WaypointReverse>();
  r.add<AIBrakeZone>();
  r.add<AIDriver>();
  r.add<AIOpponent>();
  r.add<VehicleSpawnPoint>();
  r.add<VehicleSounds>();
}

}  // namespace qm
