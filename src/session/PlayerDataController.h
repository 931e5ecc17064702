#pragma once
// The owner of the player's profile: one for the whole process, made in the menu
// scene from a template object and kept across scene loads. It loads the profile
// when it is created (or builds a new one from the default data and saves it) and
// saves it whenever asked; every other component changes the profile in memory
// through Instance->playerData and calls Save after the changes that must last.
// Nothing saves on pause or exit.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "session/PlayerData.h"
#include "session/PlayerDataSerializeable.h"
#include "session/RecordFileOwner.h"

namespace qm {

// playerData, defaultPlayerDataObject (with a PlayerData component), fileName,
// Load, Save and LoadSaveDeafultData come from RecordFileOwner.
class PlayerDataController : public RecordFileOwner<PlayerDataSerializeable, PlayerData> {
  QM_COMPONENT(PlayerDataController, Component)

  PlayerDataController() : RecordFileOwner("profile", "/GameState.Gd") {}

  // The one profile owner; empty before the menu made it (a gameplay scene started
  // on its own has none).
  static inline Ref<PlayerDataController> Instance;

  void onCreate() override;

  // The console's static class "Profile": the fields of Instance->playerData by
  // their record names, lists as arrays of objects.
  static void Register();

 protected:
  PlayerDataSerializeable fromDefaults(const PlayerData& defaults) const override;
};

}  // namespace qm
