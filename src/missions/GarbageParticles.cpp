/*
 * Switches the bin's dust and the throw sound on and off together. The sound object comes from
 * LevelsManager, so every user of this component shares it.
 */
#include "missions/GarbageParticles.h"

#include "level/LevelsManager.h"

namespace qm {

namespace {
// Looked up afresh on each call; the result is null without a manager or a sound, so callers must
// test it.
SceneObject* throwSound() {
  return LevelsManager::instance && LevelsManager::instance->throwSound ? LevelsManager::instance->throwSound.get()
                                                                         : nullptr;
}
}  // namespace

void GarbageParticles::reflect(TypeBuilder<GarbageParticles>& t) {
  t.field("binParticles", &GarbageParticles::binParticles)
      .field("tempParticles", &GarbageParticles::tempParticles)
      .op("activeParticles", &GarbageParticles::activeParticles)
      .op("deactiveParticles", &GarbageParticles::deactiveParticles);
}

void GarbageParticles::activeParticles() {
  if (binParticles) binParticles->setShown(true);
  if (SceneObject* sound = throwSound()) sound->setShown(true);
}

void GarbageParticles::deactiveParticles() {
  if (binParticles) binParticles->setShown(false);
  if (tempParticles) tempParticles->setShown(false);
  if (SceneObject* sound = throwSound()) sound->setShown(false);
}

}  // namespace qm
