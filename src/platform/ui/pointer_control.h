#pragma once
// A control that holds the pointer from press to release, for controls the
// interface system does not know itself (the driving kit's buttons and steering
// wheel). A component that also derives from PointerControl is a pointer target
// like a button; while the pointer is held on it, the interface system reports the
// press, the drag around the control's centre and the release.

namespace qm {

class PointerControl {
 public:
  virtual ~PointerControl() = default;
  // The pointer went down on the control.
  virtual void pointerPressed() = 0;
  // The held pointer moved around the centre of the control's rectangle by
  // `degrees` (screen angle, clockwise positive), between -180 and 180.
  virtual void pointerTurned(float /*degrees*/) {}
  // The pointer was let go, or left the control's hold (the control went away).
  virtual void pointerReleased() = 0;
};

}  // namespace qm
