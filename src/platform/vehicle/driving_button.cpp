/*
 * Makes a hold button's state, press and release reachable by name.
 */
#include "platform/vehicle/driving_button.h"

namespace qm {

void DrivingButton::reflect(TypeBuilder<DrivingButton>& t) {
  t.field("pressed", &DrivingButton::pressed).op("Press", &DrivingButton::press).op("Release", &DrivingButton::release);
}

}  // namespace qm
