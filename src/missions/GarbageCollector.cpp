/*
 * Poses the truck's arm through animator parameters once startGarbagePick is set. onUpdate raises
 * the arm, delayed calls lead through enableBin to dumpBack, whose flag makes onUpdate lower it
 * again, and closeClaw ends the sequence.
 */
#include "missions/GarbageCollector.h"

#include "platform/core/scene_object.h"
#include "session/MConstants.h"

#include <algorithm>

namespace qm {

void GarbageCollector::reflect(TypeBuilder<GarbageCollector>& t) {
  t.field("dustBin", &GarbageCollector::dustBin)
      .op("enableBin", &GarbageCollector::enableBin)
      .op("dumpBack", &GarbageCollector::dumpBack)
      .op("closeClaw", &GarbageCollector::closeClaw);
}

void GarbageCollector::onStart() {
  animator = getComponent<Animator>();
  if (animator) animator->SetFloat("Claw", 1);
}

void GarbageCollector::setArm(float value) {
  if (!animator) return;
  animator->SetFloat("TopHatch", value);
  animator->SetFloat("MainArm", value);
}

void GarbageCollector::onUpdate(float dt) {
  if (!MConstants::startGarbagePick) return;
  // Progress grows by 1 in 3 s, so this block runs for about 9 s while the clamp holds the arm up
  // from 3 s on. The return starts near 7.1 s and overlaps it.
  if (lerp <= 3.0f) {
    lerp += dt / duration;
    if (animator) animator->SetFloat("Claw", 1);
    setArm(std::clamp(lerp, 0.0f, 1.0f));
    invoke("enableBin", 3.1);
  }
  // Written after the lift, so in a frame where both run the return's values stand.
  if (dumpBackTruck && lerpBack <= 3.0f) {
    lerpBack += dt / duration;
    setArm(1.0f - std::clamp(lerpBack, 0.0f, 1.0f));
    invoke("closeClaw", 3.2);
  }
}

void GarbageCollector::enableBin() {
  if (!dustBin) return;  // without a bin the arm stays up
  dustBin->setEnabled(true);
  invoke("dumpBack", 4.0);
}

void GarbageCollector::dumpBack() { dumpBackTruck = true; }

void GarbageCollector::closeClaw() {
  if (animator) animator->SetFloat("Claw", 0);
}

}  // namespace qm
