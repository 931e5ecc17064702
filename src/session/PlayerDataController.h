#pragma once
// The owner of the player's profile: one for the whole process, made in the menu
// scene from a template object and kept across scene loads. It loads the profile
// when it is created (or builds a new one from the default data and saves it) and
// saves it whenever asked; every other component changes the profile in memory
// through Instance->playerData and calls Save after the changes that must last.
// Nothing saves on pause or exit.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"
#include "session/PlayerDataSerializeable.h"
#include "session/RecordFile.h"

#include <string>

namespace qm {

class PlayerDataController : public Component {
  QM_COMPONENT(PlayerDataController, Component)

  // The one profile owner; empty before the menu made it (a gameplay scene started
  // on its own has none).
  static inline Ref<PlayerDataController> Instance;

  // The profile in memory. It is the same object for the owner's whole life, so
  // references to it stay valid.
  PlayerDataSerializeable playerData;
  // Configuration: the object with the PlayerData component, and the file name
  // appended to the persistent data directory (the leading slash is part of it).
  Ref<SceneObject> defaultPlayerDataObject;
  std::string fileName = "/GameState.Gd";

  // Reads the file into playerData, or builds and saves a new profile when there
  // is none. A file that cannot be read is moved aside with a warning and a new
  // profile is built.
  void Load();
  // Writes playerData over the file (atomically; a failure is logged and leaves
  // the old file).
  void Save();
  // Builds a new profile from the default data and saves it.
  void LoadSaveDeafultData();

  void onCreate() override;

  // The console's static class "Profile": the fields of Instance->playerData by
  // their record names, lists as arrays of objects.
  static void Register();

 private:
  RecordFile file_{"profile", PlayerDataSerializeable::recordType()};
};

}  // namespace qm
