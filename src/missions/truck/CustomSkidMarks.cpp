/*
 * Feeds the scene's shared skid-mark manager with one mark per physics step from the wheel
 * collider on the same object, remembering the last index between steps.
 */
#include "missions/truck/CustomSkidMarks.h"

#include "platform/vehicle/skid_marks.h"
#include "platform/vehicle/vehicle_kit.h"
#include "platform/vehicle/wheel_collider.h"

#include <cstdio>

namespace qm {

void CustomSkidMarks::reflect(TypeBuilder<CustomSkidMarks>&) {}

void CustomSkidMarks::onStart() {
  wheelCollider = Ref<WheelCollider>(getComponent<WheelCollider>());
  skidmarks = Ref<SkidMarks>(engine().system<VehicleKit>().skidMarks());
  if (!skidmarks)
    engine().log().info(describeComponent(*this) +
                        ": no skid-mark manager in the scene; skid marks will not be drawn");
}

void CustomSkidMarks::onFixedUpdate(float dt) {
  if (!skidmarks || !wheelCollider) return;
  const WheelHit& hit = wheelCollider->groundHit();
  wheelSlipAmountSideways = 1;
  wheelSlipAmountForward = 1;
  // Shifts the contact by 2 x dt per axis: 0.04 at a 0.02 s step.
  const Vec3 point = hit.point + Vec3(2, 2, 2) * dt;
  char text[96];
  std::snprintf(text, sizeof text, "Point (%.2f, %.2f, %.2f)", point.x, point.y, point.z);
  engine().log().info(text);
  // With both amounts at 1 this gives 0.5 + 0.4 = 0.9.
  const float intensity = wheelSlipAmountSideways * 0.5f + wheelSlipAmountForward / 2.5f;
  // The returned index is passed back next step; the first call passes -1.
  lastSkidmark = skidmarks->addSkidMark(point, hit.normal, intensity, lastSkidmark);
}

}  // namespace qm
