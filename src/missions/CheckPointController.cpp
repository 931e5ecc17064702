#include "missions/CheckPointController.h"

namespace qm {

void CheckPointController::PlayPickSound() {
  if (!pickAudioSource) return;
  pickAudioSource->Stop();
  pickAudioSource->Play();
}

}  // namespace qm
