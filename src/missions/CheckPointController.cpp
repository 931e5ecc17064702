/*
 * Registers the route state and operations by name, and restarts the pick sound on request.
 */
#include "missions/CheckPointController.h"

namespace qm {

void CheckPointController::reflect(TypeBuilder<CheckPointController>& t) {
  t.field("targetCheckPoint", &CheckPointController::targetCheckPoint)
      .field("currentPoint", &CheckPointController::currentPoint)
      .field("pickAudioSource", &CheckPointController::pickAudioSource)
      .field("resetPoint", &CheckPointController::resetPoint)
      .op("PlayPickSound", &CheckPointController::PlayPickSound)
      .op("setResetPoint", &CheckPointController::setResetPoint);
}

void CheckPointController::PlayPickSound() {
  if (!pickAudioSource) return;
  // Stopping first makes a pick during playback start the sound over; without a source the call
  // does nothing.
  pickAudioSource->Stop();
  pickAudioSource->Play();
}

}  // namespace qm
