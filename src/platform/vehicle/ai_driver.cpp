#include "platform/vehicle/ai_driver.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/ai_brake_zone.h"
#include "platform/vehicle/ai_opponent.h"
#include "platform/vehicle/waypoint_route.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

Vec3 flat(Vec3 v) { return Vec3(v.x, 0, v.z); }

// Told to brake to a stop (an opponent past its finish), a moving driver pulls over
// to the right, aiming this far right of a point this far ahead, so that it leaves
// the line to the cars behind.
constexpr float kPullOver = 3.5f;       // m
constexpr float kPullOverAhead = 12.0f;  // m
constexpr float kPullOverBrake = 0.3f;   // the brake pedal meanwhile

float angleBetween(Vec3 a, Vec3 b) {
  const float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-4f || lb < 1e-4f) return 0;
  return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}
}  // namespace

namespace {
// The hold time of a stop point (a little above its setting, so a zero hold still
// stops), 0 for a point that is not a stop.
float holdOf(const SceneObject& point) {
  const WaypointStop* stop = point.getComponent<WaypointStop>();
  return stop ? std::max(stop->holdSeconds, 0.0f) + 1e-3f : 0.0f;
}
}  // namespace

void AIDriver::points(std::vector<Vec3>& out, std::vector<float>& holds, std::vector<char>& backwards) const {
  holds.clear();
  backwards.clear();
  const auto mark = [&](const SceneObject& p) {
    holds.push_back(holdOf(p));
    backwards.push_back(p.getComponent<WaypointReverse>() ? 1 : 0);
  };
  if (route) {
    route->positions(out);
    if (!route->points.empty()) {
      for (const Ref<SceneObject>& p : route->points) {
        if (p) mark(*p);
      }
    } else {
      for (const auto& c : route->object().children()) mark(*c);
    }
    return;
  }
  out.clear();
  for (const Ref<SceneObject>& t : targets) {
    if (!t) continue;
    out.push_back(t->position());
    mark(*t);
  }
}

bool AIDriver::looped() const { return route ? route->loop : loopTargets; }

void AIDriver::restart() {
  currentWaypoint = 0;
  lap = 0;
  passed = 0;
  finished = false;
  holding = false;
  heldSeconds = 0;
  wantsReverse = false;
  started_ = false;
}

std::int32_t AIDriver::nearestAhead(const std::vector<Vec3>& pts, const SceneObject& car) const {
  std::int32_t best = 0;
  float bestDistance = 1e30f;
  const Vec3 pos = car.position(), forward = flat(car.forward());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Vec3 to = flat(pts[i] - pos);
    const float d = glm::length(to);
    if (glm::dot(to, forward) <= 0 || d < reachRadius || d >= bestDistance) continue;
    best = static_cast<std::int32_t>(i);
    bestDistance = d;
  }
  return best;
}

void AIDriver::followRoute(Ref<SceneObject> routeObject) {
  route = routeObject ? Ref<WaypointRoute>(routeObject->getComponent<WaypointRoute>()) : Ref<WaypointRoute>();
  if (routeObject && !route) throw DataError("'" + routeObject->path() + "' has no WaypointRoute");
  targets.clear();
  restart();
  setEnabled(true);
}

void AIDriver::followTargets(std::vector<Ref<SceneObject>> list) {
  route.reset();
  targets = std::move(list);
  restart();
  setEnabled(true);
}

void AIDriver::startDriving() { setEnabled(true); }
void AIDriver::stopDriving() { setEnabled(false); }

void AIDriver::onEnable() {
  if (AIOpponent* car = getComponent<AIOpponent>()) car->startTime = static_cast<float>(engine().time());
}

void AIDriver::onDisable() {
  // While the driver is off (its truck hidden under a cut-scene, say) it hears no
  // trigger exits; a zone kept from before would cap its speed for good. The
  // truck's colliders enter the zones they overlap again when it is shown.
  zones_.clear();
}

void AIDriver::onTriggerEnter(Collider& other) {
  if (AIBrakeZone* z = other.object().getComponent<AIBrakeZone>()) zones_.emplace_back(z);
}

void AIDriver::onTriggerExit(Collider& other) {
  AIBrakeZone* z = other.object().getComponent<AIBrakeZone>();
  if (!z) return;
  auto it = std::find_if(zones_.begin(), zones_.end(), [&](const Ref<AIBrakeZone>& r) { return r == z; });
  if (it != zones_.end()) zones_.erase(it);
}

DrivingInput AIDriver::drive(VehicleController& vehicle, float dt) {
  std::erase_if(zones_, [](const Ref<AIBrakeZone>& z) { return !z || !z->isActive(); });
  DrivingInput in;
  points(points_, holds_, backwards_);
  const std::vector<Vec3>& pts = points_;
  const SceneObject& car = vehicle.object();
  const Vec3 pos = car.position();
  const float speed = vehicle.speed();
  const std::int32_t n = static_cast<std::int32_t>(pts.size());
  if (!started_) {
    started_ = true;
    if (route && startNearest && passed == 0 && currentWaypoint == 0 && n > 0) currentWaypoint = nearestAhead(pts, car);
    firstWaypoint_ = currentWaypoint;
  }

  const auto holdAt = [&](std::int32_t i) { return i < static_cast<std::int32_t>(holds_.size()) ? holds_[static_cast<std::size_t>(i)] : 0.0f; };
  const auto backAt = [&](std::int32_t i) {
    return i >= 0 && i < static_cast<std::int32_t>(backwards_.size()) && backwards_[static_cast<std::size_t>(i)] != 0;
  };
  // A point after which the route goes on in the other direction: the vehicle
  // stands on it (for the gear change) before it is passed.
  const auto turnsAt = [&](std::int32_t i) {
    if (n < 2 || (i == n - 1 && !looped())) return false;
    return backAt(i) != backAt((i + 1) % n);
  };
  const auto standAt = [&](std::int32_t i) { return std::max(holdAt(i), turnsAt(i) ? 1e-3f : 0.0f); };

  // Waypoints passed: within reach, or beyond the line across the route at them. A
  // stop point is passed once the vehicle has stood on it for its hold time.
  for (std::int32_t guard = 0; guard < n && !finished && !brakeToStop; ++guard) {
    const std::int32_t idx = std::clamp(currentWaypoint, 0, n - 1);
    const Vec3 to = flat(pts[static_cast<std::size_t>(idx)] - pos);
    const float hold = standAt(idx);
    const float radius = hold > 0 ? 0.5f * reachRadius : reachRadius;
    bool reached = holding || glm::length(to) < radius;
    if (!reached && (passed > 0 || idx > 0)) {
      const Vec3 segment = flat(pts[static_cast<std::size_t>(idx)] - pts[static_cast<std::size_t>((idx + n - 1) % n)]);
      reached = glm::length(segment) > 0.5f && glm::dot(to, segment) < 0 && glm::length(to) < 3 * reachRadius;
    }
    if (!reached) break;
    if (hold > 0) {
      holding = true;
      if (std::abs(speed) < 1.0f) heldSeconds += dt;
      if (heldSeconds < hold) break;
      holding = false;
      heldSeconds = 0;
    }
    if (idx == firstWaypoint_ && passed > 0) ++lap;
    ++passed;
    if (idx == n - 1) {
      if (looped()) currentWaypoint = 0;
      else finished = true;
    } else {
      currentWaypoint = idx + 1;
    }
  }

  // The direction to the current waypoint, and whether the vehicle is in its gear.
  wantsReverse = n > 0 && !finished && backAt(std::clamp(currentWaypoint, 0, n - 1));
  const bool inGear = (vehicle.currentGear < 0) == wantsReverse;
  const float along = wantsReverse ? -speed : speed;  // km/h in the direction of travel

  const bool stopping = n == 0 || finished || brakeToStop || holding || !inGear;
  float desired = 0;
  float steerAngle = 0;
  if (!stopping) {
    const std::int32_t idx = std::clamp(currentWaypoint, 0, n - 1);
    const Vec3 target = pts[static_cast<std::size_t>(idx)];
    const Quat inv = glm::inverse(car.rotation());
    const Vec3 local = inv * (target - pos);
    // Backwards the tail leads: a point to the right behind is reached by steering
    // right, as forwards.
    steerAngle = glm::degrees(std::atan2(local.x, wantsReverse ? -local.z : local.z));
    const float dist = glm::length(flat(target - pos));

    // The speed to be at this waypoint: slow for the turn it starts, zero at the end.
    const bool last = idx == n - 1 && !looped();
    const bool stopHere = standAt(idx) > 0;
    float atPoint = 0;
    if (!last && !stopHere) {
      const Vec3 prev = (passed > 0 || idx > 0) ? pts[static_cast<std::size_t>((idx + n - 1) % n)] : pos;
      const Vec3 next = pts[static_cast<std::size_t>((idx + 1) % n)];
      const float turn = angleBetween(flat(target - prev), flat(next - target));
      atPoint = turn <= 90 ? targetSpeed + (cornerSpeed - targetSpeed) * turn / 90.0f
                           : cornerSpeed * std::max(0.5f, (180.0f - turn) / 90.0f);
    }
    const float room = std::max(0.0f, dist - (stopHere ? 0.25f * reachRadius : last ? 0.5f * reachRadius : 0.0f));
    const float allowed = std::sqrt(std::pow(atPoint / 3.6f, 2.0f) + 2 * deceleration * room) * 3.6f;
    desired = std::min(wantsReverse ? reverseSpeed : targetSpeed, allowed);
    if (std::abs(steerAngle) > 30) desired = std::min(desired, cornerSpeed);
    for (const Ref<AIBrakeZone>& z : zones_) desired = std::min(desired, z->maxSpeed);

    // A body ahead (behind, backwards): keep a gap.
    if (avoidDistance > 0) {
      RaycastHit hit;
      QueryFilter filter;
      filter.ignoreBody = vehicle.rigidBody();
      const Vec3 look = wantsReverse ? -car.forward() : car.forward();
      if (raycast(engine(), pos + car.up() * 1.0f, look, avoidDistance, &hit, filter) && hit.rigidbody) {
        desired = std::min(desired, std::max(0.0f, (hit.distance - 4.0f) / avoidDistance) * targetSpeed);
      }
    }
  }

  const bool pullingOver = brakeToStop && std::abs(speed) > 3.0f;
  if (pullingOver) steerAngle = glm::degrees(std::atan2(kPullOver, kPullOverAhead));

  const float maxSteer = std::max(vehicle.maxSteerAngle, 1.0f);
  in.steer = std::clamp(steerAngle / maxSteer, -1.0f, 1.0f);
  if (desired < 0.5f && std::abs(speed) < 3.0f) {
    // Standing: hold with the handbrake (a held brake pedal would select reverse),
    // and, standing still in the wrong gear, select the right one.
    in.handbrake = 1;
    if (!inGear && selectsGear && std::abs(speed) < 0.5f) vehicle.changeGear(wantsReverse ? -1 : 0);
    return in;
  }
  const float error = desired - (stopping ? std::abs(speed) : along);
  in.throttle = std::clamp(error / 8.0f, 0.0f, 1.0f);
  in.brake = error < -2.0f ? std::clamp(-error / 10.0f, 0.0f, 1.0f) : 0.0f;
  if (stopping) {
    in.throttle = 0;
    in.brake = pullingOver ? kPullOverBrake : 1.0f;
  }
  // An automatic gearbox in reverse swaps the pedals: the brake pedal drives backwards.
  if (vehicle.currentGear < 0 && vehicle.automaticGear && !vehicle.semiAutomaticGear) std::swap(in.throttle, in.brake);
  return in;
}

void AIDriver::reflect(TypeBuilder<AIDriver>& t) {
  t.field("route", &AIDriver::route)
      .field("targets", &AIDriver::targets)
      .field("loopTargets", &AIDriver::loopTargets)
      .field("targetSpeed", &AIDriver::targetSpeed)
      .field("cornerSpeed", &AIDriver::cornerSpeed)
      .field("deceleration", &AIDriver::deceleration)
      .field("reachRadius", &AIDriver::reachRadius)
      .field("avoidDistance", &AIDriver::avoidDistance)
      .field("brakeToStop", &AIDriver::brakeToStop)
      .field("startNearest", &AIDriver::startNearest)
      .field("reverseSpeed", &AIDriver::reverseSpeed)
      .field("selectsGear", &AIDriver::selectsGear)
      .field("currentWaypoint", &AIDriver::currentWaypoint)
      .field("lap", &AIDriver::lap)
      .field("finished", &AIDriver::finished)
      .field("passed", &AIDriver::passed)
      .field("holding", &AIDriver::holding)
      .field("heldSeconds", &AIDriver::heldSeconds)
      .field("wantsReverse", &AIDriver::wantsReverse)
      .op("FollowRoute", &AIDriver::followRoute)
      .op("FollowTargets", &AIDriver::followTargets)
      .op("Restart", &AIDriver::restart)
      .op("StartDriving", &AIDriver::startDriving)
      .op("StopDriving", &AIDriver::stopDriving);
}

}  // namespace qm
