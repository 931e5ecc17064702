#pragma once
// The owner of the promotion list and its file "Promodata.Gd": made in the menu
// scene from a template object and kept across scene loads. It loads the list when
// it is created (or builds it from the default PromoData and saves it); a click on
// a promotion icon marks the game and saves.

#include "monetisation/PromoDataSrialized.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"
#include "session/RecordFile.h"

#include <string>

namespace qm {

class PromoDataController : public Component {
  QM_COMPONENT(PromoDataController, Component)

  static inline Ref<PromoDataController> Instance;

  // The promotion list in memory (the same object for the owner's whole life).
  PromoDataSrialized playerData;
  // Configuration: the object with the default PromoData, and the file name
  // appended to the persistent data directory.
  Ref<SceneObject> defaultPlayerDataObject;
  std::string fileName = "/Promodata.Gd";

  // Reads the file into playerData, or creates the defaults and saves them. A file
  // that cannot be read is moved aside with a warning and the defaults are used.
  void Load();
  // Writes playerData over the file (atomically; a failure is logged).
  void Save();
  // Builds playerData from the default PromoData and saves it.
  void LoadSaveDeafultData();

  void onCreate() override;

 private:
  RecordFile file_{"promotion list", PromoDataSrialized::recordType()};
};

}  // namespace qm
