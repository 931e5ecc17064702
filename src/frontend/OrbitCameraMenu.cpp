/*
 * Keeps a yaw, a pitch and a velocity for each, and rebuilds the camera's pose from them every
 * frame. onUpdate handles the keys and feeds auto-rotation into the yaw velocity; onLateUpdate
 * adds finger drags, applies both velocities, places the camera and then damps them. Drags and
 * auto-rotation share the velocities, so they add up and fade alike.
 */
#include "frontend/OrbitCameraMenu.h"

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

#include <algorithm>

namespace qm {

void OrbitCameraMenu::reflect(TypeBuilder<OrbitCameraMenu>& t) {
  t.field("target", &OrbitCameraMenu::target)
      .field("autoRotateOn", &OrbitCameraMenu::autoRotateOn)
      .field("autoRotateReverse", &OrbitCameraMenu::autoRotateReverse)
      .field("autoRotateSpeed", &OrbitCameraMenu::autoRotateSpeed)
      .field("autoRotateSpeedFast", &OrbitCameraMenu::autoRotateSpeedFast)
      .field("distance", &OrbitCameraMenu::distance)
      .field("distanceMin", &OrbitCameraMenu::distanceMin)
      .field("distanceMax", &OrbitCameraMenu::distanceMax)
      .field("speed", &OrbitCameraMenu::speed)
      .field("xSpeed", &OrbitCameraMenu::xSpeed)
      .field("ySpeed", &OrbitCameraMenu::ySpeed)
      .field("yMinLimit", &OrbitCameraMenu::yMinLimit)
      .field("yMaxLimit", &OrbitCameraMenu::yMaxLimit)
      .field("smoothTime", &OrbitCameraMenu::smoothTime)
      .field("collision", &OrbitCameraMenu::collision);
}

float OrbitCameraMenu::ClampAngle(float angle, float min, float max) {
  // One turn is folded at most: 370 becomes 10, while 725 becomes 365 and is then cut to max.
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return std::clamp(angle, min, max);
}

void OrbitCameraMenu::onStart() {
  rkeyActive = autoRotateOn;
  autoRotateValue = 1;
  const Vec3 e = object().eulerAngles();
  rotationYAxis = e.y;
  rotationXAxis = e.x;
  originalAutoRotateSpeed = autoRotateSpeed;
  // A rigid body on the camera would have its rotation frozen here; the garage
  // camera carries none.
}

void OrbitCameraMenu::onUpdate(float dt) {
  Input& in = engine().input();
  // Damping balances this push: the turn settles near autoRotateSpeed / smoothTime, so 1 / 2 gives
  // about 0.5 degrees per frame.
  if (autoRotateOn) velocityX += autoRotateSpeed * autoRotateValue * dt;
  if (in.wentUp(Key::R)) {
    const bool on = !autoRotateOn;
    autoRotateOn = on;
    rkeyActive = on;
  }
  if (in.wentDown(Key::LeftShift) && !faster) {
    faster = true;
    autoRotateOn = true;
    autoRotateSpeed = autoRotateSpeedFast;
  }
  if (in.wentUp(Key::LeftShift) && faster) {
    faster = false;
    autoRotateSpeed = originalAutoRotateSpeed;
    // Shift forces rotation on, so rkeyActive holds the state chosen with R, and releasing Shift
    // returns to it.
    if (!rkeyActive) autoRotateOn = false;
  }
  autoRotateValue = autoRotateReverse ? -1.0f : 1.0f;
}

void OrbitCameraMenu::onLateUpdate(float dt) {
  if (!target) {
    engine().log().warning("Orbit Camera - No Target Set");
    return;
  }
  const auto& touches = engine().input().touches();
  if (!touches.empty()) {
    // Touch positions grow downward on screen; the swing counts an upward drag as
    // positive, which lowers the pitch towards yMinLimit.
    const Vec2 d = touches.front().deltaPosition;
    velocityX += speed * (xSpeed * d.x) * 0.02f;
    velocityY += ySpeed * -d.y * 0.02f;
  }
  rotationYAxis += velocityX;
  rotationXAxis -= velocityY;
  rotationXAxis = ClampAngle(rotationXAxis, yMinLimit, yMaxLimit);
  const Quat orientation = quatFromEuler({rotationXAxis, rotationYAxis, 0});

  // A scroll of 0.1 moves the camera 0.5 units closer, within the two limits.
  distance = std::clamp(distance + engine().input().axis("Mouse ScrollWheel") * -5.0f, distanceMin, distanceMax);
  const Vec3 targetPos = target->position();
  if (collision) {
    RaycastHit hit;
    if (lineCast(engine(), targetPos, object().position(), &hit)) distance -= hit.distance;
  }
  object().setRotation(orientation);
  // The offset runs backwards along the camera's own view axis, so the target stays centred at any
  // angle.
  object().setPosition(orientation * Vec3(0, 0, -distance) + targetPos);

  // At dt 0.02 and smoothTime 2, k is 0.04 and 96% of the swing remains. The upper limit keeps a
  // long frame from reversing the swing.
  const float k = std::clamp(dt * smoothTime, 0.0f, 1.0f);
  velocityX += (0.0f - velocityX) * k;
  velocityY += (0.0f - velocityY) * k;
}

}  // namespace qm
