/*
 * Places a camera around a followed vehicle in one of several views. Each late update reads the
 * view key and drag input, updates the orbit angles and the shake, then calls place(), which
 * computes the pose for the current view and writes it to the object. Changes of view or target
 * set snap_, which makes the next placement in the chase view skip its smoothing. Hood parts of
 * the vehicle are told whenever first person begins or ends for it, so view and target changes
 * should go through changeView and follow.
 */
#include "platform/vehicle/vehicle_camera.h"

#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/vehicle/hood_view_handler.h"
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// 0 along +Z and 90 along +X; the vertical part of the direction is ignored.
float headingOf(const Vec3& forward) { return glm::degrees(std::atan2(forward.x, forward.z)); }

// The shortest way from one heading to another, in degrees.
float angleDelta(float from, float to) {
  // From 350 to 10 the difference is -340, which becomes +20. fmod keeps the sign of its first
  // argument, hence a correction on both sides.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// The share of the remaining gap to close in this step, independent of the frame rate; a rate of 0
// or less closes it at once.
float blend(float rate, float dt) { return rate > 0 ? 1.0f - std::exp(-rate * dt) : 1.0f; }
}  // namespace

Camera* VehicleCamera::cameraComponent() const {
  // An assigned camera takes precedence over one on the same object.
  if (camera) return camera.get();
  return getComponent<Camera>();
}

bool VehicleCamera::isFollowing(const VehicleController& v) const { return target.get() == &v; }

void VehicleCamera::tellHood(VehicleController* v, bool firstPerson) {
  if (!v) return;
  for (HoodViewHandler* h : v->object().getComponentsInChildren<HoodViewHandler>(true)) {
    if (firstPerson) h->showHoodView();
    else h->hideHoodView();
  }
}

void VehicleCamera::changeView(CameraView v) {
  // Catches each way into first person, including nextView and setView, so cycling passes on to
  // the orbit view.
  if (v == CameraView::FirstPerson && !allowFirstPerson) v = CameraView::Orbit;
  view_ = v;
  snap_ = true;
  tellHood(target.get(), view_ == CameraView::FirstPerson);
}

void VehicleCamera::setView(std::int32_t view) {
  // The remainder is taken twice because it is negative for negative input: -1 becomes the last
  // view.
  changeView(static_cast<CameraView>(((view % kViewCount) + kViewCount) % kViewCount));
}

void VehicleCamera::nextView() { setView(currentView() + 1); }

void VehicleCamera::resetView() { changeView(CameraView::Chase); }

void VehicleCamera::setCameraEnabled(bool on) {
  if (Camera* c = cameraComponent()) c->setEnabled(on);
}

void VehicleCamera::shake(float amount) {
  // A NaN let in here would stay in shake_ for good, since the decay only multiplies it.
  if (std::isfinite(amount)) shake_ = std::clamp(shake_ + amount, 0.0f, 2.0f);
}

void VehicleCamera::follow(VehicleController* vehicle) {
  if (vehicle == target.get()) return;
  const bool fp = view_ == CameraView::FirstPerson;
  // The old vehicle gets its outside look back before target changes; afterwards there would be no
  // way to reach it.
  if (fp) tellHood(target.get(), false);
  target = Ref<VehicleController>(vehicle);
  if (fp) tellHood(vehicle, true);
  yaw_ = 0;
  snap_ = true;
}

void VehicleCamera::setTarget(Ref<SceneObject> vehicle) {
  // Any object below the controller in the hierarchy will do as the argument; an empty one ends
  // the following.
  follow(vehicle ? vehicle->getComponentInParent<VehicleController>() : nullptr);
}

void VehicleCamera::onCreate() { engine().system<VehicleKit>().add(*this); }

void VehicleCamera::onDestroy() { engine().system<VehicleKit>().remove(*this); }

void VehicleCamera::onLateUpdate(float dt) {
  const Input& in = engine().input();
  if (in.wentDown(Key::C)) nextView();
  // Covers the flag being switched off while the view is already in first person.
  if (view_ == CameraView::FirstPerson && !allowFirstPerson) nextView();

  // Drag: touches that moved, or else the mouse while its button is down (pixels).
  // The desktop writes a held mouse as a touch too; it counts once.
  Vec2 drag(0, 0);
  bool touched = false;
  for (const Touch& t : in.touches()) {
    if (t.phase == TouchPhase::Moved) {
      drag += t.deltaPosition;
      touched = true;
    }
  }
  if (!touched && in.pointerDown()) drag += Vec2(in.axis("Mouse X"), in.axis("Mouse Y"));
  const bool orbiting = view_ == CameraView::Chase || view_ == CameraView::Orbit;
  if (orbiting && (drag.x != 0 || drag.y != 0)) {
    yaw_ += drag.x * orbitSpeed * orbitSensitivity;
    pitch_ = std::clamp(pitch_ + drag.y * orbitPitchSpeed, minPitch, maxPitch);
    // The return to the centre waits for orbitReturnDelay seconds counted from the last drag.
    sinceDrag_ = 0;
  } else {
    sinceDrag_ += dt;
  }
  // Only the chase view swings back behind the vehicle; the orbit view keeps the angle the player
  // chose.
  if (view_ == CameraView::Chase && sinceDrag_ > orbitReturnDelay) {
    const float step = orbitReturnSpeed * dt;
    yaw_ = std::abs(yaw_) <= step ? 0.0f : yaw_ - std::copysign(step, yaw_);
  }
  shake_ *= std::exp(-shakeDecay * dt);
  // Exponential decay does not reach 0 by itself in reasonable time; the cut lets place() skip the
  // offset.
  if (shake_ < 1e-4f) shake_ = 0;
  place(dt);
}

void VehicleCamera::place(float dt) {
  VehicleController* v = target.get();
  // Without a target the camera stays where it is, and snap_ remains set for the next one.
  if (!v) return;
  const SceneObject& car = v->object();
  const Vec3 tp = car.position();
  const Quat tr = car.rotation();
  SceneObject& self = object();
  Vec3 pos = self.position();
  Quat rot = self.rotation();

  switch (view_) {
    case CameraView::Chase: {
      // Farther back and higher with speed, in proportion, so the vehicle keeps
      // its place in the picture and more of the road ahead shows.
      const float base = v->cameraDistance > 0 ? v->cameraDistance : distance;
      // speedPullBack is the extra distance per 10 units of speed: with 1, a base of 8 and a speed
      // of 20 the factor is 1 + 2 / 8 = 1.25, so the distance becomes 10. The lower limit of 1 on
      // the base keeps a tiny one from blowing up the factor.
      const float wantedPull = 1.0f + std::max(speedPullBack, 0.0f) * std::max(v->speed(), 0.0f) / 10.0f / std::max(base, 1.0f);
      pullBack_ = snap_ ? wantedPull : pullBack_ + (wantedPull - pullBack_) * blend(pullBackDamping, dt);
      const float dist = base * pullBack_;
      const float h = (v->cameraHeight > 0 ? v->cameraHeight : height) * pullBack_;
      const float wantedHeading = headingOf(tr * kForward) + yaw_;
      const float wantedHeight = tp.y + h;
      if (snap_) {
        heading_ = wantedHeading;
        height_ = wantedHeight;
      } else {
        // heading_ may run past 360 after several turns; angleDelta reduces the difference, so it
        // needs no wrapping.
        heading_ += angleDelta(heading_, wantedHeading) * blend(rotationDamping, dt);
        height_ += (wantedHeight - height_) * blend(heightDamping, dt);
      }
      const Quat hq = glm::angleAxis(glm::radians(heading_), kUp);
      pos = tp - hq * kForward * dist;
      // Replaces the height outright, so height and heading lag the vehicle separately while the
      // horizontal distance stays at dist.
      pos.y = height_;
      // The road ahead: a point along the view's heading (the vehicle's while
      // nobody drags), following the vehicle's slope.
      Vec3 ahead = hq * kForward;
      ahead.y = (tr * kForward).y;
      // Worked out before the wall test, so being pulled in by a wall moves the camera without
      // turning the view.
      rot = lookRotation(tp + ahead * lookAhead + kUp * lookHeight - pos);
      pos = keepOutOfWalls(tp + kUp * lookHeight, pos);
      break;
    }
    case CameraView::FirstPerson: {
      if (v->hoodCameraPoint) {
        pos = v->hoodCameraPoint->position();
        rot = v->hoodCameraPoint->rotation();
      } else {
        // The offset is in the vehicle's axes and follows its pitch and roll. There is no
        // smoothing in this view.
        pos = tp + tr * hoodOffset;
        rot = tr;
      }
      break;
    }
    case CameraView::Orbit: {
      // Around the vehicle's heading: the view turns with the vehicle.
      const float around = headingOf(tr * kForward) + yaw_;
      // Pitch is applied first and heading second, so the tilt stays about the view's own
      // horizontal axis.
      const Quat q = glm::angleAxis(glm::radians(around), kUp) * glm::angleAxis(glm::radians(pitch_), kRight);
      pos = tp + kUp * lookHeight - q * kForward * orbitDistance;
      rot = lookRotation(tp + kUp * lookHeight - pos);
      pos = keepOutOfWalls(tp + kUp * lookHeight, pos);
      break;
    }
    case CameraView::Top: {
      pos = keepOutOfWalls(tp + kUp * lookHeight, tp + Vec3(0, topHeight, 0));
      // The quarter turn points the view straight down, with the vehicle's heading towards the top
      // of the picture.
      rot = glm::angleAxis(glm::radians(headingOf(tr * kForward)), kUp) * glm::angleAxis(glm::radians(90.0f), kRight);
      break;
    }
  }
  snap_ = false;
  if (shake_ > 0) {
    const float t = static_cast<float>(engine().time());
    // Different frequencies and phases keep the three axes from moving together. The offset is
    // added to the finished position, so it does not enter the smoothed heading or height.
    pos += Vec3(std::sin(t * 37.0f), std::sin(t * 29.0f + 1.0f), std::sin(t * 43.0f + 2.0f)) * (shake_ * shakeAmplitude);
  }
  self.setPositionAndRotation(pos, rot);
}

Vec3 VehicleCamera::keepOutOfWalls(const Vec3& from, const Vec3& wanted) const {
  const Vec3 span = wanted - from;
  const float length = glm::length(span);
  // Too short to give a usable direction.
  if (length < 1e-3f) return wanted;
  const Vec3 dir = span / length;
  // Only static colliders stop the view: bodies (other vehicles, props) are seen through.
  QueryFilter filter;
  filter.staticOnly = true;
  RaycastHit hit;
  if (!raycast(engine(), from, dir, length, &hit, filter)) return wanted;
  // A hit at 3 with a margin of 0.3 puts the camera at 2.7; a wall nearer than the margin puts it
  // at the start point, not behind it.
  return from + dir * std::max(hit.distance - wallMargin, 0.0f);
}

void VehicleCamera::reflect(TypeBuilder<VehicleCamera>& t) {
  // Only settings and references are fields here; yaw, pitch, smoothed heading and height, shake
  // and snap_ are working state and are not exposed.
  t.field("target", &VehicleCamera::target)
      .field("camera", &VehicleCamera::camera)
      .field("distance", &VehicleCamera::distance)
      .field("height", &VehicleCamera::height)
      .field("lookHeight", &VehicleCamera::lookHeight)
      .field("lookAhead", &VehicleCamera::lookAhead)
      .field("speedPullBack", &VehicleCamera::speedPullBack)
      .field("pullBackDamping", &VehicleCamera::pullBackDamping)
      .field("wallMargin", &VehicleCamera::wallMargin)
      .field("heightDamping", &VehicleCamera::heightDamping)
      .field("rotationDamping", &VehicleCamera::rotationDamping)
      .field("hoodOffset", &VehicleCamera::hoodOffset)
      .field("allowFirstPerson", &VehicleCamera::allowFirstPerson)
      .field("orbitDistance", &VehicleCamera::orbitDistance)
      .field("orbitSpeed", &VehicleCamera::orbitSpeed)
      .field("orbitSensitivity", &VehicleCamera::orbitSensitivity)
      .field("orbitPitchSpeed", &VehicleCamera::orbitPitchSpeed)
      .field("minPitch", &VehicleCamera::minPitch)
      .field("maxPitch", &VehicleCamera::maxPitch)
      .field("orbitReturnDelay", &VehicleCamera::orbitReturnDelay)
      .field("orbitReturnSpeed", &VehicleCamera::orbitReturnSpeed)
      .field("topHeight", &VehicleCamera::topHeight)
      .field("shakeAmplitude", &VehicleCamera::shakeAmplitude)
      .field("shakeDecay", &VehicleCamera::shakeDecay)
      .op("SetTarget", &VehicleCamera::setTarget)
      .op("SetView", &VehicleCamera::setView)
      .op("NextView", &VehicleCamera::nextView)
      .op("ResetView", &VehicleCamera::resetView)
      .op("SetCameraEnabled", &VehicleCamera::setCameraEnabled)
      .op("Shake", &VehicleCamera::shake)
      .op("currentView", &VehicleCamera::currentView)
      .op("isFirstPerson", &VehicleCamera::isFirstPerson);
}

}  // namespace qm
