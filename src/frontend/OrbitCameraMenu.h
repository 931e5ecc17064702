#pragma once
// Orbits the camera around a target: finger drags spin it, auto-rotation turns it
// slowly (the "r" key toggles it, left Shift held turns it fast), swings ease out
// after the finger lifts, the pitch is clamped and the scroll wheel sets the
// distance. Placed after every other update, so it sees the target's latest place.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

class OrbitCameraMenu : public Component {
  QM_COMPONENT(OrbitCameraMenu, Component)

  Ref<SceneObject> target;
  bool autoRotateOn = false;
  bool autoRotateReverse = false;
  float autoRotateSpeed = 1;
  float originalAutoRotateSpeed = 1;
  float autoRotateSpeedFast = 5;
  float autoRotateValue = 1;
  float distance = 1.5f;  // scene units
  float distanceMin = 1;
  float distanceMax = 3;
  float speed = 1;
  float xSpeed = 1;
  float ySpeed = 1;
  float yMinLimit = -20;  // degrees
  float yMaxLimit = 80;   // degrees
  float smoothTime = 2;
  float rotationYAxis = 0;  // yaw, degrees
  float rotationXAxis = 0;  // pitch, degrees
  float velocityX = 0;      // degrees per frame
  float velocityY = 0;
  bool faster = false;
  bool rkeyActive = false;
  bool collision = false;  // pull the camera in by what lies between it and the target

  // `angle` folded once into (-360, 360] and clamped to [min, max].
  static float ClampAngle(float angle, float min, float max);

  void onStart() override;
  void onUpdate(float dt) override;
  void onLateUpdate(float dt) override;
};

}  // namespace qm
