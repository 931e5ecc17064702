#pragma once
// The vehicle controller: engine, gearbox, brakes and steering of one truck,
// driving the WheelColliders below its RigidBody (on the same object).
//
// Inputs come, in this order of precedence, from an active AIDriver on the
// vehicle, from the player (the scene's DrivingControls when it has one, which
// must have collected this vehicle, else the keyboard and gamepad directly) when
// canControl and allowDrivingInput are both set, or are zero.
//
// Gearbox: gear -1 is reverse, 0 the first forward gear. Automatic: forward gears
// shift by engine speed, and holding the brake at a standstill engages reverse
// (the brake pedal then drives backwards and the gas pedal brakes). Semi-automatic:
// forward gears shift by themselves, but drive and reverse are chosen by the
// driver (ChangeGear, the gear button, key G). Neither: every change is the
// driver's. The neutral flag passes no torque in any gear.
//
// Units: km/h for speeds, N m for torques, rpm for engine speed, degrees.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"
#include "platform/vehicle/vehicle_kit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class BodyPush;

class AIDriver;
class AudioSource;
class ParticleSystem;
class RigidBody;
class WheelCollider;

// One step's driving input (pedals 0..1, steering -1 left .. 1 right).
struct DrivingInput {
  float throttle = 0;
  float brake = 0;
  float steer = 0;
  float handbrake = 0;
  float nitro = 0;
  // The steering comes from keys or buttons (full lock or nothing): the
  // controller then turns the wheel in and back gradually.
  bool digitalSteer = false;
};

class VehicleController : public Component {
  QM_COMPONENT(VehicleController, Component)

  // --- engine --------------------------------------------------------------------
  float maxEngineTorque = 1800;  // N m at the best engine speed
  float minEngineRPM = 700;      // idle
  float maxEngineRPM = 2600;     // limiter: no torque above it
  float peakTorqueRPM = 1400;
  float nitroTorqueFactor = 1.4f;  // torque multiplier while nitro is held
  float engineBraking = 0.08f;     // share of the engine torque that brakes when off the gas
  // --- gearbox -------------------------------------------------------------------
  std::vector<float> gearRatios = {6.5f, 4.2f, 2.8f, 1.9f, 1.35f, 1.0f};
  float reverseGearRatio = 6.0f;
  float finalDriveRatio = 4.5f;
  float drivetrainEfficiency = 0.9f;
  float shiftUpRPM = 2200;
  float shiftDownRPM = 1100;
  float shiftTime = 0.35f;  // s without drive during a change
  bool automaticGear = true;
  bool semiAutomaticGear = false;
  bool neutralGear = false;
  std::int32_t currentGear = 0;
  // --- limits, brakes, steering ----------------------------------------------------
  float maxSpeed = 90;          // km/h, forward top speed
  float maxReverseSpeed = 20;   // km/h
  float brakeTorque = 12000;    // N m per wheel at full brake
  float handbrakeTorque = 20000;  // N m per handbrake wheel
  float maxSteerAngle = 35;     // degrees at a standstill
  float highSpeedSteerAngle = 8;  // degrees at top speed
  float steerSpeed = 120;       // degrees per second the wheels turn
  // Key and button steering, in shares of full lock per second: how fast a held
  // key winds the steering in, and how fast it centres again once let go.
  float keySteerRate = 2.5f;
  float keyCentreRate = 4.0f;
  // Speed-dependent lock: when set, full lock at speed turns the wheels as far as
  // a path of this sideways acceleration (g) needs, between highSpeedSteerAngle
  // and maxSteerAngle; past the tyres' grip that is understeer. 0: the lock falls
  // linearly from maxSteerAngle at a standstill to highSpeedSteerAngle at maxSpeed.
  float steerLimitG = 0;
  float antiRoll = 0;           // N per metre of difference between an axle's two struts
  // --- load ----------------------------------------------------------------------------
  // kg carried on top of the body's own mass (the garbage in the body); the body's
  // mass follows it at the next physics step.
  float payload = 0;
  // --- control ---------------------------------------------------------------------
  bool canControl = true;          // off: the vehicle ignores every driver
  bool allowDrivingInput = false;  // the player's controls drive it
  bool engineRunning = true;
  // --- camera and effects ------------------------------------------------------------
  Ref<SceneObject> hoodCameraPoint;  // where the first-person view sits; optional
  float cameraDistance = 0;          // chase view distance (m); 0 uses the camera's
  float cameraHeight = 0;            // chase view height (m); 0 uses the camera's
  Ref<AudioSource> crashSound;
  std::vector<std::string> crashClips;  // played in turn; empty plays the source's clip
  Ref<ParticleSystem> sparks;           // moved to the contact and played
  float crashMinSpeed = 1.5f;           // m/s of velocity change that counts as a crash
  float crashShake = 1.0f;              // camera shake per 10 m/s of impact
  std::vector<std::string> crashSkipTags;  // no crash response at all for these
  std::vector<std::string> shakeSkipTags;  // no camera shake for these
  bool drawSkidMarks = false;              // into the scene's SkidMarks
  float skidSlip = 0.35f;                  // slip (either way) from which a wheel marks

  // --- what the vehicle is doing ------------------------------------------------------
  float throttleInput() const { return throttle_; }  // the pedal that drives, 0..1
  float brakeInput() const { return brake_; }        // the pedal that brakes, 0..1
  float steerInput() const { return steer_; }
  float handbrakeInput() const { return handbrake_; }
  float speed() const { return speed_; }  // km/h along the vehicle, forward +
  float engineRPM() const { return rpm_; }
  bool isShifting() const { return shiftTimer_ > 0; }
  std::int32_t crashCount() const { return crashCount_; }
  RigidBody* rigidBody() const;
  std::vector<WheelCollider*> wheels() const;

  // --- operations ----------------------------------------------------------------------
  void killEngine();
  void startEngine();
  // Gear -1 (reverse) .. gearRatios.size() - 1; others are clamped.
  void changeGear(std::int32_t gear);
  void gearUp();
  void gearDown();
  // Between first gear and reverse (the gear button).
  void toggleReverse();
  // Finds the wheels again (after adding or removing wheel objects).
  void collectWheels();
  // The active AI driver on this vehicle, if any.
  AIDriver* aiDriver() const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onUpdate(float dt) override;
  void onFixedUpdate(float dt) override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void onCollisionEnter(const Collision& collision) override;

 private:
  DrivingInput gatherInput(float dt);
  void runGearbox(float dt, const DrivingInput& in, float speedMs);
  float gearRatio() const;
  void applyAntiRoll(BodyPush& push);
  void drawMarks();
  bool tagged(const Collision& c, const std::vector<std::string>& tags) const;

  std::vector<Ref<WheelCollider>> wheelRefs_;
  std::vector<WheelCollider*> activeWheels_;  // scratch of the step
  std::vector<int> antiRollPartner_;
  std::vector<int> lastMark_;
  float throttle_ = 0, brake_ = 0, steer_ = 0, handbrake_ = 0;
  float steerAngle_ = 0;
  float wheelbase_ = 0;  // m, the farthest steered wheels to the others
  std::vector<float> steerShare_;  // per wheel, share of the steering (tangent)
  float speed_ = 0;
  float rpm_ = 0;
  float shiftTimer_ = 0;
  float reverseHold_ = 0;      // s the brake has been held at a standstill
  bool brakeFromMoving_ = false;  // the brake held now was pressed while the truck moved
  std::int32_t crashCount_ = 0;
  float appliedPayload_ = 0;  // kg of payload the body's mass holds now

  struct Touching {
    Ref<Collider> other;
    int count = 0;
    double stayTime = -1;
  };
  std::vector<Touching> touching_;
};

}  // namespace qm
