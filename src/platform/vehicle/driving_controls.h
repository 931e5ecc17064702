#pragma once
// The on-screen driving controls and the desktop's keyboard and gamepad, which
// drive through the same inputs.
//
// Keyboard: W / Up gas, S / Down brake, A D / Left Right steer, Space handbrake,
// Left Shift nitro, G gear (drive / reverse), Q E tilt (when tilt steering is on).
// Gamepad and other devices write named input axes: "Throttle" and "Brake"
// (0..1), "Steering" (-1..1), "Handbrake" and "Nitro" (0..1), and "Tilt" (-1..1,
// the accelerometer; without one, "Gamepad RightX" or Q and E stand in for it).
//
// The on-screen controls steer by the scheme the DrivingSettings flags choose:
// tilt, the on-screen wheel, or the left and right buttons. Hidden buttons give
// no input; while the DrivingControls component is inactive the player drives
// nothing (only the handbrake-on-game-over flag still holds the vehicles).
//
// With DrivingSettings::touchControlsAfterTouch set (the desktop window sets it)
// the on-screen controls show only once a finger has touched the screen, hide
// again as soon as a driving key or gamepad is used, and come back with the next
// touch. Meanwhile what the game shows and hides is kept and put back.

#include "platform/core/component.h"
#include "platform/vehicle/vehicle_controller.h"

#include <array>
#include <vector>

namespace qm {

// The keyboard and gamepad part of the driving input.
DrivingInput keyboardDrivingInput(const Input& input);
// Tilt from the accelerometer axis or its stand-ins (gamepad, Q and E), -1 .. 1.
float tiltInput(const Input& input, float emulated);

class DrivingControls : public Component {
  QM_COMPONENT(DrivingControls, Component)

  // The control objects (each optional).
  Ref<SceneObject> gasButton, brakeButton, leftButton, rightButton;
  Ref<SceneObject> steeringWheel, handbrakeButton, nitroButton, gearButton;
  // From the level end on: full handbrake, whatever is pressed.
  bool handbrakeOnGameOver = false;
  void setHandbrakeOnGameOver(bool on) { handbrakeOnGameOver = on; }
  // EnableControls also shows the gear button and puts every vehicle in gear 0.
  bool parkingMode = false;
  float tiltSensitivity = 1.0f;  // steering per unit of tilt
  float tiltSpeed = 2.0f;        // emulated tilt (Q, E): units per second

  // Hides every driving control (gas, brake, left, right, steering wheel,
  // handbrake, nitro and gear).
  void disableControls();
  // Shows gas and brake and the steering of the current scheme (left and right
  // buttons, the wheel, or none for tilt), hides nitro, leaves the handbrake
  // hidden; in parking mode also shows the gear button and puts every collected
  // vehicle into gear 0.
  void enableControls();
  bool controlsEnabled() const { return enabled_; }
  // Collects the vehicles to drive again: every active vehicle controller that
  // allows driving input.
  void collectVehicles();
  const std::vector<Ref<VehicleController>>& vehicles() const { return vehicles_; }
  bool drives(const VehicleController& v) const;
  // The gear button: drive and reverse in turn on every collected vehicle.
  void toggleGear();

  // This frame's input from the keyboard, gamepad and on-screen controls.
  DrivingInput input() const;

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;
  void onUpdate(float dt) override;

 private:
  void applyScheme();
  int scheme() const;  // 0 buttons, 1 tilt, 2 wheel
  static constexpr int kControlCount = 8;
  std::array<Ref<SceneObject>*, kControlCount> controls();
  void showControl(Ref<SceneObject>& control, bool on);
  // Hides the controls (keeping what they should show) or puts them back.
  void setTouchHidden(bool hidden);
  bool touchHidden_ = false;
  std::array<bool, kControlCount> keptShown_{};
  bool enabled_ = true;
  int shownScheme_ = -1;
  float emulatedTilt_ = 0;
  std::vector<Ref<VehicleController>> vehicles_;
};

}  // namespace qm
