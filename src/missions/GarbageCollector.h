#pragma once
// The arm sequence of a loader cut-scene, on the truck model: lifts the top hatch
// and the arm over 3 s, starts the bin's own animation, lowers them again over 3 s
// and closes the claw. Runs only while `startGarbagePick` is set.
//
// Timeline from the moment the pick starts (2.25 s into the cut-scene): hatch and
// arm rise for 3 s; the bin animation starts at +3.1 s; the return begins 4 s after
// that; the claw closes 3.2 s into the return.

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class GarbageCollector : public Component {
  QM_COMPONENT(GarbageCollector, Component)

  Ref<Animator> animator;  // the truck model's, taken at start
  Ref<Animator> dustBin;   // the bin's; disabled in the scene until enableBin
  float lerp = 0;          // lift progress
  float duration = 3.0f;   // seconds for a parameter to go from one end to the other
  float lerpBack = 0;      // return progress
  bool dumpBackTruck = false;

  void onStart() override;
  void onUpdate(float dt) override;

  void enableBin();
  void dumpBack();
  void closeClaw();

 private:
  void setArm(float value);
};

}  // namespace qm
