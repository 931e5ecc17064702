/*
 * Turns one vehicle's driving input into motor torque, brake torque and steering angle for its
 * wheels, and turns its contacts into rules, sound, sparks and shake. Enabling it gathers the
 * wheels and their per-wheel tables. Each physics step then reads the input, lets the gearbox
 * settle gear and pedals, derives engine speed and torque, writes the results to the wheels and
 * simulates them together. The step's order matters, because the torque and steering code reads
 * the pedals, gear and timer that runGearbox leaves behind. Trigger and collision callbacks work
 * beside the step and share only a few fields with it.
 */
#include "platform/vehicle/vehicle_controller.h"

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/skid_marks.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/wheel_collider.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {
constexpr float kMsToKmh = 3.6f;
// Radians per second to turns per minute, about 9.55: a wheel of 0.5 m radius at 5 m/s turns at 10
// rad/s, or about 95 rpm.
constexpr float kRadToRpm = 60.0f / (2 * 3.14159265f);
constexpr float kGravity = 9.81f;  // m/s^2, for the steering's g figures
// The automatic's reverse on the brake pedal: at a standstill (m/s), a fresh
// press held this long (s), or a press that braked the truck to the stop held on
// this long after it.
constexpr float kStandstill = 0.5f;
constexpr float kReverseFromStandstill = 0.25f;
constexpr float kReverseAfterStop = 1.0f;

// Moves by at most step and stops exactly on the target: 0.98 towards 1 with a step of 0.05 gives
// 1, not 1.03. The step must not be negative.
float towards(float value, float target, float step) {
  if (value < target) return std::min(value + step, target);
  return std::max(value - step, target);
}
}  // namespace

RigidBody* VehicleController::rigidBody() const { return getComponent<RigidBody>(); }

AIDriver* VehicleController::aiDriver() const {
  // Asked every step: looked up in place, without a list of them.
  for (const auto& c : object().components()) {
    // The first active driver wins. An inactive one is passed over, so switching it off hands the
    // vehicle back to the player's controls.
    if (auto* d = dynamic_cast<AIDriver*>(c.get()); d && d->isActive()) return d;
  }
  return nullptr;
}

void VehicleController::killEngine() { engineRunning = false; }
void VehicleController::startEngine() { engineRunning = true; }

// The shift timer starts only when the gear really changes, so asking for the current gear, or for
// one past either end while already there, does not interrupt the drive. With no gear ratios the
// top gear is 0.
void VehicleController::changeGear(std::int32_t gear) {
  const std::int32_t top = std::max<std::int32_t>(static_cast<std::int32_t>(gearRatios.size()) - 1, 0);
  const std::int32_t g = std::clamp<std::int32_t>(gear, -1, top);
  if (g != currentGear) shiftTimer_ = shiftTime;
  currentGear = g;
}

void VehicleController::gearUp() { changeGear(currentGear + 1); }
void VehicleController::gearDown() { changeGear(currentGear - 1); }
// From any forward gear this goes straight to reverse, and from reverse it goes to gear 0, not to
// the gear used before.
void VehicleController::toggleReverse() { changeGear(currentGear < 0 ? 0 : -1); }

// Rebuilds wheelRefs_ and the tables that run parallel to it: antiRollPartner_, lastMark_ and
// steerShare_ all use the same index, so they must be refilled together and in the same order. The
// old wheels are released first, so one that has since left the vehicle does not stay marked as
// driven.
void VehicleController::collectWheels() {
  for (const Ref<WheelCollider>& w : wheelRefs_) {
    if (w) w->setDriven(false);
  }
  wheelRefs_.clear();
  RigidBody* body = rigidBody();
  std::vector<WheelCollider*> found;
  for (WheelCollider* w : object().getComponentsInChildren<WheelCollider>(true)) {
    if (w->object().getComponentInParent<RigidBody>() != body) continue;  // a trailer's
    found.push_back(w);
    wheelRefs_.emplace_back(w);
    w->setDriven(true);
  }
  // Anti-roll partners: the wheel on the other side nearest along the vehicle.
  const SceneObject& root = object();
  // Wheel offsets are turned into the vehicle's own axes, so x tells the side and z the place
  // along it, whichever way the vehicle faces.
  const Quat inv = glm::inverse(root.rotation());
  std::vector<Vec3> local;
  for (WheelCollider* w : found) local.push_back(inv * (w->object().position() - root.position()));
  antiRollPartner_.assign(found.size(), -1);
  for (std::size_t i = 0; i < found.size(); ++i) {
    float best = 1e9f;
    for (std::size_t j = 0; j < found.size(); ++j) {
      // A product of 0 or more means both wheels are on the same side or one is on the centre
      // line. A wheel at x -1, z 2 pairs with the one at x 1, z 2 (dz 0) and not with the one at x
      // 1, z -2 (dz 4). A wheel with nothing opposite keeps -1.
      if (i == j || local[i].x * local[j].x >= 0) continue;
      const float dz = std::abs(local[i].z - local[j].z);
      if (dz < best) {
        best = dz;
        antiRollPartner_[i] = static_cast<int>(j);
      }
    }
  }
  lastMark_.assign(found.size(), -1);
  // Wheelbase: from the steered wheels to the others, along the vehicle.
  float steered = 0, fixed = 0;
  int nSteered = 0, nFixed = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i]->steer) {
      steered += local[i].z;
      ++nSteered;
    } else {
      fixed += local[i].z;
      ++nFixed;
    }
  }
  // Stays 0 when no wheel steers or all of them do, and onFixedUpdate then uses the linear
  // steering lock.
  wheelbase_ = nSteered && nFixed ? std::abs(steered / nSteered - fixed / nFixed) : 0.0f;
  // A second steered axle turns less, about the same turning centre as the first:
  // each steered wheel's share of the angle is its distance from the fixed axles
  // over the farthest steered wheel's.
  steerShare_.assign(found.size(), 1.0f);
  // With fixed axles at z -2 and -3 the centre is -2.5. Steered axles at 3 and 1.5 are 5.5 and 4
  // away from it, so reach is 5.5 and the shares are 1 and about 0.73.
  if (nSteered && nFixed) {
    const float centre = fixed / nFixed;
    float reach = 0;
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i]->steer) reach = std::max(reach, std::abs(local[i].z - centre));
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i]->steer && reach > 0) steerShare_[i] = std::abs(local[i].z - centre) / reach;
    // The lock is that of the farthest axle; the wheelbase the turn is about is its.
    wheelbase_ = reach;
  }
}

std::vector<WheelCollider*> VehicleController::wheels() const {
  std::vector<WheelCollider*> out;
  for (const Ref<WheelCollider>& w : wheelRefs_) {
    if (w) out.push_back(w.get());
  }
  return out;
}

void VehicleController::onCreate() { engine().system<VehicleKit>().add(*this); }

void VehicleController::onDestroy() { engine().system<VehicleKit>().remove(*this); }

void VehicleController::onEnable() { collectWheels(); }

// Lets the wheels go but keeps wheelRefs_, so wheels() still answers until onEnable collects them
// again. With touching_ emptied, a trigger exit that arrives later finds no record and runs no
// rule.
void VehicleController::onDisable() {
  for (const Ref<WheelCollider>& w : wheelRefs_) {
    if (w) w->setDriven(false);
  }
  touching_.clear();
  throttle_ = brake_ = steer_ = handbrake_ = 0;
}

// The AI driver is asked before allowDrivingInput is looked at, so it needs only canControl. When
// the scene's controls drive another vehicle, this one gets zeros and does not fall back to the
// keyboard. Zero input is not digital, so steer_ drops to 0 at once and the wheels follow at
// steerSpeed.
DrivingInput VehicleController::gatherInput(float dt) {
  if (!canControl) return {};
  if (AIDriver* ai = aiDriver()) return ai->drive(*this, dt);
  if (!allowDrivingInput) return {};
  if (DrivingControls* controls = engine().system<VehicleKit>().controls()) {
    return controls->drives(*this) ? controls->input() : DrivingInput{};
  }
  return keyboardDrivingInput(engine().input());
}

void VehicleController::onUpdate(float) {
  // Without on-screen controls the keyboard's gear key works on the vehicle directly.
  if (!canControl || !allowDrivingInput || aiDriver()) return;
  if (engine().system<VehicleKit>().controls()) return;
  if (engine().input().wentDown(Key::G)) toggleReverse();
}

// Negative in reverse, which is what makes the wheel torque push backwards; code that needs engine
// speed takes the absolute value. Without gear ratios it is 0, and the step then counts as out of
// gear.
float VehicleController::gearRatio() const {
  if (gearRatios.empty()) return 0;
  if (currentGear < 0) return -reverseGearRatio;
  const std::size_t g = std::min<std::size_t>(static_cast<std::size_t>(currentGear), gearRatios.size() - 1);
  return gearRatios[g];
}

// Must run before the torque and brake code, since it sets throttle_ and brake_. The pedals are
// assigned last, from the gear as it is by then, so the step that engages reverse already uses the
// swapped pedals.
void VehicleController::runGearbox(float dt, const DrivingInput& in, float speedMs) {
  const std::int32_t top = std::max<std::int32_t>(static_cast<std::int32_t>(gearRatios.size()) - 1, 0);
  // currentGear is a public field that can be written without changeGear, so it is brought into
  // range before it is used as an index.
  currentGear = std::clamp<std::int32_t>(currentGear, -1, top);
  shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
  const bool automatic = automaticGear && !semiAutomaticGear;
  if (automatic) {
    if (currentGear >= 0) {
      // The brake pedal that stopped the truck holds it there. Reverse takes the
      // pedal pressed again at a standstill (held a moment, so a tap stays a tap),
      // or held on well after the stop.
      const bool braking = in.brake > 0.1f && in.throttle < 0.05f;
      const bool standing = std::abs(speedMs) < kStandstill;
      // Braking from 5 m/s sets the flag, and the hold then has to exceed 1 s once the truck is
      // below 0.5 m/s. Letting go clears the flag, so the next press at a standstill needs just
      // over 0.25 s.
      if (!braking) brakeFromMoving_ = false;
      else if (!standing) brakeFromMoving_ = true;
      reverseHold_ = braking && standing ? reverseHold_ + dt : 0.0f;
      if (reverseHold_ > (brakeFromMoving_ ? kReverseAfterStop : kReverseFromStandstill)) {
        changeGear(-1);
        reverseHold_ = 0;
        brakeFromMoving_ = false;
      }
    } else if (in.throttle > 0.1f && in.brake < 0.05f && speedMs > -0.5f) {
      // In reverse the gas pedal brakes, so drive waits until the backward speed has fallen below
      // 0.5 m/s.
      changeGear(0);
    }
  }
  if ((automatic || semiAutomaticGear) && currentGear >= 0 && shiftTimer_ <= 0 && !gearRatios.empty()) {
    // Shift only when the engine lands inside the band in the new gear.
    const float ratio = gearRatio();
    // Engine speed in gear g at the same road speed. At 2200 rpm, ratio 6.5 to 4.2 gives about
    // 1421, above 1100 * 1.1 = 1210, so shifting up is allowed and does not call for a shift
    // straight back down.
    const auto at = [&](std::int32_t g) { return rpm_ * gearRatios[static_cast<std::size_t>(g)] / ratio; };
    if (rpm_ > shiftUpRPM && currentGear < top && in.throttle > 0.05f && at(currentGear + 1) > shiftDownRPM * 1.1f) {
      changeGear(currentGear + 1);
    } else if (rpm_ < shiftDownRPM && currentGear > 0 && at(currentGear - 1) < shiftUpRPM * 0.9f) {
      changeGear(currentGear - 1);
      // A downshift interrupts the drive for half as long, 0.175 s with a shiftTime of 0.35.
      shiftTimer_ *= 0.5f;
    }
  }
  // In the automatic's reverse the pedals swap: the brake pedal drives backwards.
  if (automatic && currentGear < 0) {
    throttle_ = in.brake;
    brake_ = in.throttle;
  } else {
    throttle_ = in.throttle;
    brake_ = in.brake;
  }
}

void VehicleController::onFixedUpdate(float dt) {
  RigidBody* body = rigidBody();
  if (!body || !body->isActive()) return;
  // A collider that has gone away is forgotten here, without an Exit rule.
  std::erase_if(touching_, [](const Touching& t) { return !t.other; });
  const float load = std::isfinite(payload) ? std::max(payload, 0.0f) : 0.0f;
  if (load != appliedPayload_) {
    // Only the difference is applied, so the body's own mass is kept: 8500 kg including 500 of
    // payload becomes 8700 when the payload rises to 700. A payload that is negative or not finite
    // counts as 0, and the mass stays at 1 kg or more.
    body->setMass(std::max(body->mass() - appliedPayload_ + load, 1.0f));
    appliedPayload_ = load;
  }
  const Vec3 forward = object().forward();
  const float speedMs = glm::dot(body->velocity(), forward);
  speed_ = speedMs * kMsToKmh;

  const DrivingInput in = gatherInput(dt);
  runGearbox(dt, in, speedMs);
  const float wanted = std::clamp(in.steer, -1.0f, 1.0f);
  if (in.digitalSteer) {
    // Winding in towards a held key (faster back through the centre), centring
    // when let go.
    const bool centring = wanted == 0 || wanted * steer_ < 0;
    // With the default rates and a 0.02 s step, a held key adds 0.05 per step and reaches full
    // lock in 0.4 s, while centring removes 0.08 per step.
    steer_ = towards(steer_, wanted, (centring ? keyCentreRate : keySteerRate) * dt);
  } else {
    steer_ = wanted;
  }
  handbrake_ = std::clamp(in.handbrake, 0.0f, 1.0f);
  // The rules see this step's speed, gear, pedals and steering but the last step's rpm_. A setting
  // they change here, such as maxEngineTorque, already counts in the torque below.
  engine().system<VehicleKit>().runStepRules(*this, dt);

  // Engine speed from the road speed at the driven wheels (a slipping tyre does
  // not rev the engine: the clutch slips instead).
  std::vector<WheelCollider*>& active = activeWheels_;
  active.clear();
  int powered = 0;
  float poweredRadius = 0;
  for (std::size_t i = 0; i < wheelRefs_.size(); ++i) {
    WheelCollider* w = wheelRefs_[i].get();
    if (!w || !w->isActive()) continue;
    active.push_back(w);
    if (w->power) {
      ++powered;
      poweredRadius += w->radius;
    }
  }
  const float ratio = gearRatio() * finalDriveRatio;
  const bool inGear = !neutralGear && shiftTimer_ <= 0 && ratio != 0;
  const float radius = powered ? std::max(poweredRadius / static_cast<float>(powered), 0.05f) : 0.5f;
  const float wheelRpm = std::abs(speedMs) / radius * kRadToRpm;
  // In gear the idle speed is the floor. At 5 m/s on 0.5 m wheels, a 2.8 gear with a 4.5 final
  // drive gives about 1203 rpm. Out of gear, full throttle revs a 700 to 2600 engine to 1840.
  const float target = inGear ? std::max(minEngineRPM, wheelRpm * std::abs(ratio))
                              : minEngineRPM + throttle_ * (maxEngineRPM - minEngineRPM) * 0.6f;
  rpm_ = engineRunning ? std::min(target, maxEngineRPM * 1.1f) : 0.0f;

  float engineTorque = 0;
  if (engineRunning && inGear && rpm_ <= maxEngineRPM) {
    const float idle = minEngineRPM, peak = std::max(peakTorqueRPM, idle + 1);
    // Torque is 75% at idle, full at the peak and 65% at the limiter. With the defaults, 1050 rpm
    // gives 0.875 and 2000 rpm gives 0.825. The lower bounds on peak and on the upper range
    // prevent a division by zero.
    const float curve = rpm_ <= peak ? 0.75f + 0.25f * (rpm_ - idle) / (peak - idle)
                                     : 1.0f - 0.35f * (rpm_ - peak) / std::max(maxEngineRPM - peak, 1.0f);
    engineTorque = maxEngineTorque * std::clamp(curve, 0.0f, 1.0f) * throttle_;
    if (in.nitro > 0) engineTorque *= nitroTorqueFactor;
    // The limiter fades the torque out over the last 2 km/h.
    const float limit = currentGear < 0 ? maxReverseSpeed : maxSpeed;
    // Speed in the direction of the gear: reversing at -19 km/h counts as 19, and a limit of 20
    // leaves half the torque. Rolling against the gear gives a negative value, so the torque is
    // not reduced.
    const float along = currentGear < 0 ? -speed_ : speed_;
    engineTorque *= std::clamp((limit - along) / 2.0f, 0.0f, 1.0f);
  }
  const float wheelTorque = engineTorque * ratio * drivetrainEfficiency;
  const bool coasting = engineRunning && inGear && throttle_ < 0.01f && std::abs(speedMs) > 0.5f;
  // A braking torque without a sign, so it opposes rolling either way. With the defaults in first
  // gear it is 0.08 * 1800 * 29.25 = 4212 N m, shared by the powered wheels.
  const float engineBrake =
      coasting && powered ? engineBraking * maxEngineTorque * std::abs(ratio) / static_cast<float>(powered) : 0.0f;

  // Steering, less of it at speed.
  float lock;
  if (steerLimitG > 0 && wheelbase_ > 0) {
    const float v2 = std::max(speedMs * speedMs, 1e-3f);
    // A path of radius r needs a wheel angle whose tangent is wheelbase / r, and r is v2 over the
    // sideways acceleration. With 5.5 m and 0.4 g, 10 m/s gives about 12 degrees. At 5 m/s the
    // result, about 41, is held to 35, and at 20 m/s about 3 is raised to 8. The floor on v2
    // covers a standstill.
    const float asked = glm::degrees(std::atan(wheelbase_ * steerLimitG * kGravity / v2));
    lock = std::max(highSpeedSteerAngle, std::min(maxSteerAngle, asked));
  } else {
    const float speedShare = std::clamp(std::abs(speed_) / std::max(maxSpeed, 1.0f), 0.0f, 1.0f);
    lock = maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * speedShare;
  }
  // This limit applies to analogue steering too: 120 degrees per second is 2.4 degrees in a 0.02 s
  // step.
  steerAngle_ = towards(steerAngle_, steer_ * lock, steerSpeed * dt);

  for (std::size_t i = 0; i < wheelRefs_.size(); ++i) {
    WheelCollider* w = wheelRefs_[i].get();
    if (!w || !w->isActive()) continue;
    const float share = i < steerShare_.size() ? steerShare_[i] : 1.0f;
    // Split evenly over the active powered wheels, so an inactive wheel's part goes to the others.
    w->motorTorque = w->power && powered ? wheelTorque / static_cast<float>(powered) : 0.0f;
    w->brakeTorque = brake_ * brakeTorque + (w->handbrake ? handbrake_ * handbrakeTorque : 0.0f) +
                     (w->power ? engineBrake : 0.0f);
    // Tangents are scaled, not angles, so that the steered axles turn about one centre: 35 degrees
    // at a share of 0.73 becomes about 27.
    const float angle = share < 1.0f ? glm::degrees(std::atan(std::tan(glm::radians(steerAngle_)) * share)) : steerAngle_;
    w->steerAngle = w->steer ? angle : 0.0f;
  }
  // The wheels and the anti-roll bars add to the same push, so done() has to come after both.
  BodyPush push(*body);
  WheelCollider::simulate(active, push, dt);
  if (antiRoll > 0 && !body->isKinematic()) applyAntiRoll(push);
  push.done();
  if (drawSkidMarks) drawMarks();
  // A hard bump (a strut on its bump stop) shakes the player's controller.
  if (allowDrivingInput) {
    for (WheelCollider* w : active) {
      if (w->isGrounded() && w->compression() > w->suspensionDistance) {
        engine().rumble(0.4f, 0.15f);
        // One rumble per step is enough, however many wheels hit their stops.
        break;
      }
    }
  }
}

// Pushes the more compressed side up and the other down by the same force, which resists roll
// without lifting the vehicle while both wheels are grounded. A difference of 0.05 m at 20000 N
// per metre is 1000 N, or 20 N s in a 0.02 s step. A wheel in the air gets no push.
void VehicleController::applyAntiRoll(BodyPush& push) {
  const float dt = static_cast<float>(engine().clock().fixedDeltaTime);
  const Vec3 up = object().up();
  for (std::size_t i = 0; i < wheelRefs_.size(); ++i) {
    const int j = antiRollPartner_[i];
    // This also drops wheels without a partner, since -1 is below every index, before j is used to
    // look one up.
    if (j < static_cast<int>(i)) continue;  // each pair once
    WheelCollider* a = wheelRefs_[i].get();
    WheelCollider* b = wheelRefs_[static_cast<std::size_t>(j)].get();
    if (!a || !b || !a->isActive() || !b->isActive()) continue;
    // Compression can exceed the suspension travel on the bump stop; that extra part is left out
    // of the difference.
    const float ca = std::min(a->compression(), a->suspensionDistance);
    const float cb = std::min(b->compression(), b->suspensionDistance);
    const float force = (ca - cb) * antiRoll;
    if (a->isGrounded()) push.addImpulseAtPosition(up * (force * dt), a->hubPosition());
    if (b->isGrounded()) push.addImpulseAtPosition(up * (-force * dt), b->hubPosition());
  }
}

// lastMark_ keeps what addSkidMark returned for each wheel and hands it back for the next piece. A
// wheel that lifts, grips again or is inactive resets it to -1, so a new mark is not joined to the
// old one across the gap.
void VehicleController::drawMarks() {
  SkidMarks* marks = engine().system<VehicleKit>().skidMarks();
  if (!marks) return;
  for (std::size_t i = 0; i < wheelRefs_.size() && i < lastMark_.size(); ++i) {
    WheelCollider* w = wheelRefs_[i].get();
    if (!w || !w->isActive() || !w->isGrounded()) {
      lastMark_[i] = -1;
      continue;
    }
    const WheelHit& hit = w->groundHit();
    const float slip = std::max(std::abs(hit.forwardSlip), std::abs(hit.sidewaysSlip));
    if (slip < skidSlip) {
      lastMark_[i] = -1;
      continue;
    }
    lastMark_[i] = marks->addSkidMark(hit.point, hit.normal, std::min(slip, 1.0f), lastMark_[i]);
  }
}

// ---- triggers and contacts ------------------------------------------------------------

void VehicleController::onTriggerEnter(Collider& other) {
  auto it = std::find_if(touching_.begin(), touching_.end(), [&](const Touching& t) { return t.other == &other; });
  if (it == touching_.end()) {
    touching_.push_back(Touching{Ref<Collider>(other), 0, -1});
    it = touching_.end() - 1;
  }
  // The same collider can be entered more than once, so entries are counted: the first runs the
  // Enter rule, a second only raises the count, and Exit runs when the count is back to 0.
  if (it->count++ == 0) engine().system<VehicleKit>().runTriggerRules(*this, other, VehicleTriggerPhase::Enter);
}

void VehicleController::onTriggerStay(Collider& other) {
  auto it = std::find_if(touching_.begin(), touching_.end(), [&](const Touching& t) { return t.other == &other; });
  // Several Stay calls for one collider at the same engine time run the rule once.
  if (it == touching_.end() || it->stayTime == engine().time()) return;
  it->stayTime = engine().time();
  engine().system<VehicleKit>().runTriggerRules(*this, other, VehicleTriggerPhase::Stay);
}

void VehicleController::onTriggerExit(Collider& other) {
  auto it = std::find_if(touching_.begin(), touching_.end(), [&](const Touching& t) { return t.other == &other; });
  if (it == touching_.end()) return;
  if (--it->count > 0) return;
  // The record is erased before the rules run, so the iterator is not used after code that could
  // change touching_.
  touching_.erase(it);
  engine().system<VehicleKit>().runTriggerRules(*this, other, VehicleTriggerPhase::Exit);
}

bool VehicleController::tagged(const Collision& c, const std::vector<std::string>& tags) const {
  if (tags.empty() || !c.collider) return false;
  const SceneObject& o = c.collider->object();
  const SceneObject* bodyObject = c.rigidbody ? &c.rigidbody->object() : nullptr;
  for (const std::string& t : tags) {
    if (o.compareTag(t) || (bodyObject && bodyObject->compareTag(t))) return true;
  }
  return false;
}

void VehicleController::onCollisionEnter(const Collision& collision) {
  CrashResponse response;
  if (tagged(collision, crashSkipTags)) response = CrashResponse{false, false, false};
  else if (tagged(collision, shakeSkipTags)) response.shake = false;
  // Contact rules run for every contact, including those too soft to count as a crash below.
  engine().system<VehicleKit>().runContactRules(*this, collision, response);

  RigidBody* body = rigidBody();
  // Impulse over mass is the change of velocity: 20000 N s on 10000 kg is 2 m/s, which passes the
  // default threshold of 1.5.
  const float impact = body ? glm::length(collision.impulse) / body->mass() : 0.0f;
  if (impact < crashMinSpeed) return;
  ++crashCount_;
  // The player feels what the camera shows.
  if (allowDrivingInput && response.shake) engine().rumble(std::min(1.0f, impact / 10.0f), 0.35f);
  if (response.sound && crashSound && crashSound->isActive()) {
    const std::string clip = crashClips.empty()
                                 ? crashSound->clip
                                 : crashClips[static_cast<std::size_t>(crashCount_ - 1) % crashClips.size()];
    // Full volume from 10 m/s of impact, half at 5.
    crashSound->setVolume(std::min(1.0f, impact / 10.0f));
    crashSound->PlayOneShot(clip);
  }
  if (response.sparks && sparks && !collision.contacts.empty()) {
    sparks->object().setPosition(collision.contacts.front().point);
    if (sparks->isActive()) sparks->Play();
  }
  if (response.shake) {
    for (VehicleCamera* cam : engine().system<VehicleKit>().cameras()) {
      if (cam->isFollowing(*this)) cam->shake(std::min(1.0f, impact / 10.0f) * crashShake);
    }
  }
}

// The strings are the names the members are exposed under, separate from the C++ names, so
// renaming a member need not change them. Writing currentGear as a field bypasses the clamp and
// shift timer that the ChangeGear operation applies.
void VehicleController::reflect(TypeBuilder<VehicleController>& t) {
  t.field("maxEngineTorque", &VehicleController::maxEngineTorque)
      .field("minEngineRPM", &VehicleController::minEngineRPM)
      .field("maxEngineRPM", &VehicleController::maxEngineRPM)
      .field("peakTorqueRPM", &VehicleController::peakTorqueRPM)
      .field("nitroTorqueFactor", &VehicleController::nitroTorqueFactor)
      .field("engineBraking", &VehicleController::engineBraking)
      .field("gearRatios", &VehicleController::gearRatios)
      .field("reverseGearRatio", &VehicleController::reverseGearRatio)
      .field("finalDriveRatio", &VehicleController::finalDriveRatio)
      .field("drivetrainEfficiency", &VehicleController::drivetrainEfficiency)
      .field("shiftUpRPM", &VehicleController::shiftUpRPM)
      .field("shiftDownRPM", &VehicleController::shiftDownRPM)
      .field("shiftTime", &VehicleController::shiftTime)
      .field("automaticGear", &VehicleController::automaticGear)
      .field("semiAutomaticGear", &VehicleController::semiAutomaticGear)
      .field("neutralGear", &VehicleController::neutralGear)
      .field("currentGear", &VehicleController::currentGear)
      .field("maxSpeed", &VehicleController::maxSpeed)
      .field("maxReverseSpeed", &VehicleController::maxReverseSpeed)
      .field("brakeTorque", &VehicleController::brakeTorque)
      .field("handbrakeTorque", &VehicleController::handbrakeTorque)
      .field("maxSteerAngle", &VehicleController::maxSteerAngle)
      .field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle)
      .field("steerSpeed", &VehicleController::steerSpeed)
      .field("steerLimitG", &VehicleController::steerLimitG)
      .field("keySteerRate", &VehicleController::keySteerRate)
      .field("keyCentreRate", &VehicleController::keyCentreRate)
      .field("antiRoll", &VehicleController::antiRoll)
      .field("payload", &VehicleController::payload)
      .field("canControl", &VehicleController::canControl)
      .field("allowDrivingInput", &VehicleController::allowDrivingInput)
      .field("engineRunning", &VehicleController::engineRunning)
      .field("hoodCameraPoint", &VehicleController::hoodCameraPoint)
      .field("cameraDistance", &VehicleController::cameraDistance)
      .field("cameraHeight", &VehicleController::cameraHeight)
      .field("crashSound", &VehicleController::crashSound)
      .field("crashClips", &VehicleController::crashClips)
      .field("sparks", &VehicleController::sparks)
      .field("crashMinSpeed", &VehicleController::crashMinSpeed)
      .field("crashShake", &VehicleController::crashShake)
      .field("crashSkipTags", &VehicleController::crashSkipTags)
      .field("shakeSkipTags", &VehicleController::shakeSkipTags)
      .field("drawSkidMarks", &VehicleController::drawSkidMarks)
      .field("skidSlip", &VehicleController::skidSlip)
      .op("KillEngine", &VehicleController::killEngine)
      .op("StartEngine", &VehicleController::startEngine)
      .op("ChangeGear", &VehicleController::changeGear)
      .op("GearUp", &VehicleController::gearUp)
      .op("GearDown", &VehicleController::gearDown)
      .op("ToggleReverse", &VehicleController::toggleReverse)
      .op("speed", &VehicleController::speed)
      .op("throttleInput", &VehicleController::throttleInput)
      .op("brakeInput", &VehicleController::brakeInput)
      .op("engineRPM", &VehicleController::engineRPM)
      .op("crashCount", &VehicleController::crashCount);
}

}  // namespace qm
