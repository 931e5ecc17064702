#pragma once
// The vehicle camera: follows one vehicle in one of four views, in this order:
//   0 chase         behind and above the vehicle, turning after it, looking at
//                   the road ahead of it (the vehicle sits in the lower third of
//                   the picture, below the horizon) and pulling back with speed;
//                   drag orbits it for a while, then it swings back behind
//   1 first person  at the vehicle's hood camera point (the driver's eyes),
//                   looking ahead (skipped while allowFirstPerson is off, as in
//                   the parking mode)
//   2 orbit         around the vehicle at a fixed distance, turning with it and
//                   turned further by dragging
//   3 top           high above, looking down
// No view but the first person one sits inside a static collider (a building, a
// hill): the camera casts from the vehicle to where it would be and moves in in
// front of what it meets.
// Horizontal drag (touch, or the mouse with its button down) is multiplied by
// orbitSensitivity, a plain setting the game writes. Key C steps to the next view.
//
// On every view change the camera tells the HoodViewHandler components of the
// vehicle: showHoodView when it enters first person, hideHoodView otherwise.
//
// Units: m, degrees, seconds; dampings are rates (1/s).

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <cstdint>

namespace qm {

class Camera;
class VehicleController;

enum class CameraView : std::int32_t { Chase = 0, FirstPerson = 1, Orbit = 2, Top = 3 };

class VehicleCamera : public Component {
  QM_COMPONENT(VehicleCamera, Component)

  static constexpr std::int32_t kViewCount = 4;

  Ref<VehicleController> target;
  Ref<Camera> camera;  // the camera it moves; the Camera on this object when unset
  // Chase view.
  float distance = 9;
  float height = 3.5f;
  float lookHeight = 1.6f;
  float lookAhead = 50;       // m ahead of the vehicle, along it, the chase view looks
  float speedPullBack = 0.6f;  // m farther back (and proportionally higher) per 10 km/h
  float pullBackDamping = 1.5f;
  float wallMargin = 0.4f;    // m kept in front of a static collider the view would be in
  float heightDamping = 3;
  float rotationDamping = 4;
  // First person: used when the vehicle has no hood camera point (vehicle space).
  Vec3 hoodOffset{0, 2.4f, 1.8f};
  bool allowFirstPerson = true;
  // Orbit.
  float orbitDistance = 12;
  float orbitSpeed = 0.25f;       // degrees of turn per pixel of horizontal drag
  float orbitSensitivity = 1.0f;  // multiplies the horizontal drag
  float orbitPitchSpeed = 0.15f;  // degrees per pixel of vertical drag
  float minPitch = -5;
  float maxPitch = 60;
  float orbitReturnDelay = 2;     // s without drag before the chase view swings back
  float orbitReturnSpeed = 90;    // degrees per second
  // Top.
  float topHeight = 30;
  // Shake.
  float shakeAmplitude = 0.35f;  // m at a shake of 1
  float shakeDecay = 3;

  CameraView view() const { return view_; }
  std::int32_t currentView() const { return static_cast<std::int32_t>(view_); }
  bool isFirstPerson() const { return view_ == CameraView::FirstPerson; }
  Camera* cameraComponent() const;
  bool isFollowing(const VehicleController& v) const;
  float shakeAmount() const { return shake_; }
  float orbitYaw() const { return yaw_; }

  // Follows the vehicle controller on `vehicle` (its object or a parent's).
  void setTarget(Ref<SceneObject> vehicle);
  void follow(VehicleController* vehicle);
  void setView(std::int32_t view);
  void nextView();
  // Back to the first view, the chase view.
  void resetView();
  void setCameraEnabled(bool on);
  void shake(float amount);

  void onCreate() override;
  void onDestroy() override;
  void onLateUpdate(float dt) override;

 private:
  void changeView(CameraView v);
  void tellHood(VehicleController* v, bool firstPerson);
  void place(float dt);
  // `wanted` moved in towards `from` in front of the first static collider
  // between them (other bodies and the vehicle itself are seen through).
  Vec3 keepOutOfWalls(const Vec3& from, const Vec3& wanted) const;

  CameraView view_ = CameraView::Chase;
  float yaw_ = 0, pitch_ = 15;
  float sinceDrag_ = 1e9f;
  float heading_ = 0, height_ = 0;
  float pullBack_ = 1;  // the chase view's distance factor now
  float shake_ = 0;
  bool snap_ = true;
};

}  // namespace qm
