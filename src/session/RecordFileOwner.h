#pragma once
// The common part of the components that own one of the game's record files (the
// profile, the promotion list): made in the menu scene from a template object and
// kept across scene loads, they load the file when created (or build the record
// from a default-data component and save it) and save it whenever asked.

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "session/RecordFile.h"

#include <string>
#include <utility>

namespace qm {

// `Record` is the persisted record; `Defaults` the component, on the object that
// defaultPlayerDataObject names, that a fresh record is built from.
template <class Record, class Defaults>
class RecordFileOwner : public Component {
 public:
  // The record in memory. It is the same object for the owner's whole life, so
  // references to it stay valid.
  Record playerData;
  // Configuration: the object with the Defaults component, and the file name
  // appended to the persistent data directory (the leading slash is part of it).
  Ref<SceneObject> defaultPlayerDataObject;
  std::string fileName;

  // Reads the file into playerData, or builds and saves a fresh record when there
  // is none. A file that cannot be read is moved aside with a warning and a fresh
  // record is built.
  void Load() {
    if (file_.load(engine(), fileName, playerData) != RecordFileBase::Outcome::Loaded) LoadSaveDeafultData();
  }
  // Writes playerData over the file (atomically; a failure is logged and leaves
  // the old file).
  void Save() { file_.save(engine(), fileName, playerData); }
  // Builds a fresh record from the default data and saves it.
  void LoadSaveDeafultData() {
    const Defaults* defaults =
        defaultPlayerDataObject ? defaultPlayerDataObject->template getComponent<Defaults>() : nullptr;
    if (!defaults)
      throw DataError(defaultPlayerDataObject ? "defaultPlayerDataObject '" + defaultPlayerDataObject->path() +
                                                    "' has no " + std::string(Defaults::kTypeName) + " component"
                                              : std::string("defaultPlayerDataObject is not set"));
    playerData = fromDefaults(*defaults);
    Save();
  }

 protected:
  // `what` names the record in log lines ("profile").
  RecordFileOwner(std::string what, std::string defaultFileName)
      : fileName(std::move(defaultFileName)), file_(std::move(what)) {}

  // From onCreate: the owner outlives scene loads and reads its file at once.
  void becomeOwner() {
    engine().keepAcrossLoads(object());
    Load();
  }

  // A fresh record from the default data; throws DataError for unusable data.
  virtual Record fromDefaults(const Defaults& defaults) const = 0;

 private:
  RecordFile<Record> file_;
};

}  // namespace qm
