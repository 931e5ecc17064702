/*
 * Merges keyboard, gamepad axes and on-screen controls into one DrivingInput, and decides which
 * on-screen controls are shown. input() builds the result on each call, taking the stronger source
 * per channel, while onUpdate keeps the state it depends on: the emulated tilt, the shown steering
 * scheme and the touch hiding. Showing and hiding goes through showControl, so that requests made
 * while the touch controls are hidden are remembered instead of applied. The vehicles affected by
 * gear changes are a list taken at start and again on collectVehicles.
 */
#include "platform/vehicle/driving_controls.h"

#include "platform/vehicle/driving_button.h"
#include "platform/vehicle/steering_wheel_control.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {
float key(const Input& in, Key a, Key b) { return in.isDown(a) || in.isDown(b) ? 1.0f : 0.0f; }
// The finite test comes first because clamp would let a NaN through; infinities count as no input
// too.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
float signedUnit(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

// A missing object, a hidden one and one without a DrivingButton all read as 0.
float buttonValue(const Ref<SceneObject>& o) {
  if (!o || !o->shown()) return 0;
  const DrivingButton* b = o->getComponent<DrivingButton>();
  return b ? b->value() : 0.0f;
}

void show(const Ref<SceneObject>& o, bool on) {
  if (o) o->setShown(on);
}
}  // namespace

DrivingInput keyboardDrivingInput(const Input& in) {
  DrivingInput d;
  d.throttle = std::max(key(in, Key::W, Key::Up), unit(in.axis("Throttle")));
  d.brake = std::max(key(in, Key::S, Key::Down), unit(in.axis("Brake")));
  // Opposite keys cancel: with both held this is 0, and the axis alone steers.
  const float keys = key(in, Key::D, Key::Right) - key(in, Key::A, Key::Left);
  const float axis = signedUnit(in.axis("Steering"));
  d.steer = std::abs(axis) > std::abs(keys) ? axis : keys;
  // A tie goes to the keys, so a held key beats a full axis, and with no steering at all the flag
  // is true as well.
  d.digitalSteer = std::abs(axis) <= std::abs(keys);
  d.handbrake = std::max(in.isDown(Key::Space) ? 1.0f : 0.0f, unit(in.axis("Handbrake")));
  d.nitro = std::max(in.isDown(Key::LeftShift) ? 1.0f : 0.0f, unit(in.axis("Nitro")));
  return d;
}

float tiltInput(const Input& in, float emulated) {
  const float device = signedUnit(in.axis("Tilt"));
  // The first source that is not exactly 0 wins; the sources are not added up.
  if (device != 0) return device;
  const float pad = signedUnit(in.axis("Gamepad RightX"));
  if (pad != 0) return pad;
  return signedUnit(emulated);
}

// ---- controls -------------------------------------------------------------------------

int DrivingControls::scheme() const {
  // Tilt takes precedence when both flags are set.
  if (DrivingSettings::useAccelerometer) return 1;
  if (DrivingSettings::useSteeringWheel) return 2;
  return 0;
}

std::array<Ref<SceneObject>*, DrivingControls::kControlCount> DrivingControls::controls() {
  // The position in this list is also the index into keptShown_, so setTouchHidden and showControl
  // must both walk this same order.
  return {&gasButton, &brakeButton, &leftButton, &rightButton, &steeringWheel, &handbrakeButton, &nitroButton, &gearButton};
}

void DrivingControls::showControl(Ref<SceneObject>& control, bool on) {
  if (!touchHidden_) {
    show(control, on);
    return;
  }
  const auto all = controls();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The control is recognised by the address of its member, so callers must pass the member
    // itself; a copy of the Ref would match nothing and the request would be lost.
    if (all[i] == &control) keptShown_[i] = on;
  }
}

void DrivingControls::setTouchHidden(bool hidden) {
  // Needed for more than speed: hiding a second time would save the already hidden state as the
  // one to restore, and the controls would stay away.
  if (hidden == touchHidden_) return;
  const auto all = controls();
  for (std::size_t i = 0; i < all.size(); ++i) {
    Ref<SceneObject>& c = *all[i];
    if (!c) continue;
    if (hidden) {
      keptShown_[i] = c->shownSelf();
      c->setShown(false);
    } else {
      c->setShown(keptShown_[i]);
    }
  }
  touchHidden_ = hidden;
}

void DrivingControls::applyScheme() {
  const int s = scheme();
  showControl(leftButton, s == 0);
  showControl(rightButton, s == 0);
  showControl(steeringWheel, s == 2);
  shownScheme_ = s;
}

// Also stops onUpdate from bringing the steering back, through enabled_. input() does not look at
// that flag, so keys and gamepad go on driving.
void DrivingControls::disableControls() {
  for (Ref<SceneObject>* o : controls()) showControl(*o, false);
  enabled_ = false;
  // No scheme has the number -1, so the next comparison with scheme() differs.
  shownScheme_ = -1;
}

void DrivingControls::enableControls() {
  showControl(gasButton, true);
  showControl(brakeButton, true);
  applyScheme();
  showControl(nitroButton, false);
  enabled_ = true;
  if (parkingMode) {
    showControl(gearButton, true);
    for (const Ref<VehicleController>& v : vehicles_) {
      if (v) v->changeGear(0);
    }
  }
}

// A snapshot: a vehicle that becomes active or starts to allow driving input later is not in the
// list until this runs again.
void DrivingControls::collectVehicles() {
  vehicles_.clear();
  for (VehicleController* v : engine().system<VehicleKit>().vehicles()) {
    if (v->isActive() && v->allowDrivingInput) vehicles_.emplace_back(v);
  }
}

bool DrivingControls::drives(const VehicleController& v) const {
  return std::any_of(vehicles_.begin(), vehicles_.end(), [&](const Ref<VehicleController>& r) { return r == &v; });
}

void DrivingControls::toggleGear() {
  for (const Ref<VehicleController>& v : vehicles_) {
    if (v) v->toggleReverse();
  }
}

DrivingInput DrivingControls::input() const {
  DrivingInput d;
  if (isActive()) {
    const Input& in = engine().input();
    d = keyboardDrivingInput(in);
    d.throttle = std::max(d.throttle, buttonValue(gasButton));
    d.brake = std::max(d.brake, buttonValue(brakeButton));
    d.handbrake = std::max(d.handbrake, buttonValue(handbrakeButton));
    d.nitro = std::max(d.nitro, buttonValue(nitroButton));
    float screen = 0;
    switch (scheme()) {
      case 0: screen = buttonValue(rightButton) - buttonValue(leftButton); break;
      // The sensitivity can push this past 1: a tilt of 0.8 at sensitivity 1.5 gives 1.2, which is
      // clamped to 1 below.
      case 1: screen = tiltInput(in, emulatedTilt_) * tiltSensitivity; break;
      case 2:
        if (steeringWheel && steeringWheel->shown()) {
          if (const auto* w = steeringWheel->getComponent<SteeringWheelControl>()) screen = w->value();
        }
        break;
    }
    // The screen must steer strictly harder than keys or axis to take over; at 0.4 on the wheel
    // against 0.5 on the axis the axis stays, along with its digitalSteer.
    if (std::abs(screen) > std::abs(d.steer)) {
      d.steer = std::clamp(screen, -1.0f, 1.0f);
      d.digitalSteer = scheme() == 0;  // the left and right buttons
    }
  }
  // Outside the isActive block on purpose of order: the handbrake holds even when the component is
  // inactive and everything else is 0.
  if (handbrakeOnGameOver) d.handbrake = 1;
  return d;
}

void DrivingControls::onCreate() { engine().system<VehicleKit>().add(*this); }

void DrivingControls::onStart() { collectVehicles(); }

void DrivingControls::onDestroy() { engine().system<VehicleKit>().remove(*this); }

void DrivingControls::onUpdate(float dt) {
  const Input& in = engine().input();
  // Q and E stand in for the accelerometer: held they tilt, let go it levels out.
  const float push = (in.isDown(Key::E) ? 1.0f : 0.0f) - (in.isDown(Key::Q) ? 1.0f : 0.0f);
  if (push != 0) {
    emulatedTilt_ = std::clamp(emulatedTilt_ + push * tiltSpeed * dt, -1.0f, 1.0f);
  } else {
    // Levels out at the speed it tilts: at tiltSpeed 2 and a dt of 0.02 the step is 0.04. A
    // remainder within one step becomes exactly 0, as it would otherwise swing around the centre.
    const float step = tiltSpeed * dt;
    emulatedTilt_ = std::abs(emulatedTilt_) <= step ? 0.0f : emulatedTilt_ - std::copysign(step, emulatedTilt_);
  }
  if (in.wentDown(Key::G)) toggleGear();
  // The settings flags can change during play, so the scheme is compared on each update while the
  // controls are enabled.
  if (enabled_ && shownScheme_ != scheme()) applyScheme();
  if (DrivingSettings::touchControlsAfterTouch) {
    // A finger (touch ids from 1; 0 is the mouse) brings the controls; driving
    // with keys or a gamepad sends them away.
    for (const Touch& t : in.touches()) {
      if (t.id > 0 && t.phase == TouchPhase::Began) DrivingSettings::touchInUse = true;
    }
    // Reads only keys and axes, not input(): a pressed on-screen button would otherwise count as
    // driving and hide itself. This comes after the touch loop, so a key wins over a touch begun
    // in the same frame.
    const DrivingInput keys = keyboardDrivingInput(in);
    if (keys.throttle > 0 || keys.brake > 0 || keys.steer != 0 || keys.handbrake > 0 || keys.nitro > 0)
      DrivingSettings::touchInUse = false;
    setTouchHidden(!DrivingSettings::touchInUse);
  } else {
    // Puts back controls that were still hidden when the setting was switched off.
    setTouchHidden(false);
  }
}

void DrivingControls::reflect(TypeBuilder<DrivingControls>& t) {
  t.field("gasButton", &DrivingControls::gasButton)
      .field("brakeButton", &DrivingControls::brakeButton)
      .field("leftButton", &DrivingControls::leftButton)
      .field("rightButton", &DrivingControls::rightButton)
      .field("steeringWheel", &DrivingControls::steeringWheel)
      .field("handbrakeButton", &DrivingControls::handbrakeButton)
      .field("nitroButton", &DrivingControls::nitroButton)
      .field("gearButton", &DrivingControls::gearButton)
      .field("handbrakeOnGameOver", &DrivingControls::handbrakeOnGameOver)
      .field("parkingMode", &DrivingControls::parkingMode)
      .field("tiltSensitivity", &DrivingControls::tiltSensitivity)
      .field("tiltSpeed", &DrivingControls::tiltSpeed)
      .op("DisableControls", &DrivingControls::disableControls)
      .op("EnableControls", &DrivingControls::enableControls)
      .op("CollectVehicles", &DrivingControls::collectVehicles)
      .op("ToggleGear", &DrivingControls::toggleGear)
      .op("controlsEnabled", &DrivingControls::controlsEnabled);
}

}  // namespace qm
