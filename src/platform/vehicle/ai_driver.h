#pragma once
// Computer drivers: an AIDriver steers and works the pedals of the vehicle
// controller on its object along a route of waypoints. It drives AI opponents and
// traffic, and serves as an autopilot for the player's truck in tests.
//
// Along a route the driver aims at the next waypoint, slows for the turn at it
// (and for AIBrakeZone volumes it is in, and for a body ahead of it), counts a
// lap each time it passes the first point of a looped route again, and at the
// end of an open route brakes to a stop on the last point and is finished. A
// waypoint whose object carries a WaypointStop is a stop point: the driver brakes
// to a standstill on it and drives on once it has stood there for the stop's hold
// time with control over the vehicle (time without control, for example while a
// pick-up stop has taken the truck away, does not count). A waypoint whose object
// carries a WaypointReverse is reached backwards: where the direction changes the
// driver comes to a standstill on the point before, and drives on once the
// vehicle is in the gear for the new direction (it selects the gear itself, or,
// with selectsGear off, leaves that to the vehicle's controls: the gear button).
//
// Units: m, km/h, seconds of game time.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/vehicle/ai_brake_zone.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/waypoint_reverse.h"
#include "platform/vehicle/waypoint_route.h"
#include "platform/vehicle/waypoint_stop.h"

#include <cstdint>
#include <vector>

namespace qm {

class AIDriver : public Component {
  QM_COMPONENT(AIDriver, Component)

  Ref<WaypointRoute> route;               // the route, or
  std::vector<Ref<SceneObject>> targets;  // a list of targets (used when no route is set)
  bool loopTargets = false;               // whether the target list is a closed route
  float targetSpeed = 40;     // km/h on the straight
  float reverseSpeed = 8;     // km/h backwards
  float cornerSpeed = 15;     // km/h through a right-angle turn
  float deceleration = 2.5f;  // m/s^2 the driver plans its braking with
  float reachRadius = 4;      // m: a waypoint this close counts as passed
  float avoidDistance = 14;   // m: a body this far ahead slows the driver
  bool brakeToStop = false;   // brake to a standstill and stay there (pulling over to the right)
  // On a route, start from the nearest waypoint ahead instead of the first.
  bool startNearest = true;
  // Selects reverse and drive itself where the route changes direction; when off,
  // it stands and waits until someone else has (the player's truck: its gear button).
  bool selectsGear = true;

  // --- state -------------------------------------------------------------------------
  std::int32_t currentWaypoint = 0;
  std::int32_t lap = 0;       // times the point it started from was passed again (looped routes)
  bool finished = false;      // reached the last point of an open route
  std::int32_t passed = 0;    // waypoints passed so far
  bool holding = false;       // standing at a stop point
  float heldSeconds = 0;      // time stood there so far
  bool wantsReverse = false;  // the way to the current waypoint is driven backwards

  // Starts along a route object (its WaypointRoute) from its first point.
  void followRoute(Ref<SceneObject> routeObject);
  // Starts along a list of targets from the first.
  void followTargets(std::vector<Ref<SceneObject>> list);
  // Starts again from the first point (laps and the finish cleared).
  void restart();
  void startDriving();  // enables the driver
  void stopDriving();   // disables it (the vehicle gets no input from it)

  // One step's input for `vehicle` (called by the vehicle controller).
  DrivingInput drive(VehicleController& vehicle, float dt);

  void onEnable() override;
  void onDisable() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  // The points to follow into `out` (cleared first).
  void points(std::vector<Vec3>& out, std::vector<float>& holds, std::vector<char>& backwards) const;
  bool looped() const;
  std::int32_t nearestAhead(const std::vector<Vec3>& pts, const SceneObject& car) const;
  std::vector<Ref<AIBrakeZone>> zones_;
  bool started_ = false;
  std::int32_t firstWaypoint_ = 0;
  std::vector<Vec3> points_;  // scratch of drive, kept to reuse its storage
  std::vector<float> holds_;  // the same for the hold times
  std::vector<char> backwards_;  // and for the reverse marks
};

}  // namespace qm
