#include "session/PlayerDataController.h"

#include "platform/core/engine.h"
#include "platform/save/record_value.h"
#include "session/PlayerData.h"

namespace qm {

void PlayerDataController::reflect(TypeBuilder<PlayerDataController>& t) {
  t.field("defaultPlayerDataObject", &PlayerDataController::defaultPlayerDataObject)
      .field("fileName", &PlayerDataController::fileName)
      .op("Load", &PlayerDataController::Load)
      .op("Save", &PlayerDataController::Save)
      .op("LoadSaveDeafultData", &PlayerDataController::LoadSaveDeafultData);
}

void PlayerDataController::onCreate() {
  Instance = Ref<PlayerDataController>(this);
  engine().keepAcrossLoads(object());
  Load();
}

void PlayerDataController::Load() {
  if (file_.load(engine(), fileName, &playerData) != RecordFile::Outcome::Loaded) LoadSaveDeafultData();
}

void PlayerDataController::Save() { file_.save(engine(), fileName, &playerData); }

void PlayerDataController::LoadSaveDeafultData() {
  const PlayerData* defaults = defaultPlayerDataObject ? defaultPlayerDataObject->getComponent<PlayerData>() : nullptr;
  if (!defaults)
    throw DataError(defaultPlayerDataObject
                        ? "defaultPlayerDataObject '" + defaultPlayerDataObject->path() + "' has no PlayerData component"
                        : std::string("defaultPlayerDataObject is not set"));
  PlayerDataSerializeable fresh;
  fresh.PlayerCash = defaults->PlayerCash;
  fresh.PlayerGold = defaults->PlayerGold;
  for (std::size_t i = 0; i < defaults->CarsList.size(); ++i) {
    const Ref<DataContainerCar>& d = defaults->CarsList[i];
    if (!d) throw DataError("PlayerData.CarsList entry " + std::to_string(i) + " is empty");
    fresh.CarsList.add(PlayerCar{d->ID, d->UnlockPrice, d->UpgradePrice, d->UpgradeLevel, d->Speed, d->Acceleration,
                                 d->Control, d->N2O, d->isLocked, d->isFullyUpgraded});
  }
  for (std::size_t i = 0; i < defaults->envioronmentList.size(); ++i) {
    const Ref<PlayerEnvironmentDefaultData>& d = defaults->envioronmentList[i];
    if (!d) throw DataError("PlayerData.envioronmentList entry " + std::to_string(i) + " is empty");
    fresh.envioronmentList.add(PlayerEnvironment{d->ID, d->UnlockPrice, d->isLocked});
  }
  playerData = std::move(fresh);
  Save();
}

void PlayerDataController::Register() {
  StaticBuilder profile = Registry::global().addStatic("Profile");
  for (const nrbf::Field& f : PlayerDataSerializeable::recordType().fields()) {
    const nrbf::Field* field = &f;
    profile.property(
        f.name,
        [field]() -> Value {
          PlayerDataController* owner = Instance.get();
          return owner ? nrbf::fieldToValue(*field, &owner->playerData) : Value();
        },
        [field](const Value& v, BindContext&) {
          PlayerDataController* owner = Instance.get();
          if (!owner) throw DataError("there is no profile: no PlayerDataController has been created");
          nrbf::fieldFromValue(*field, &owner->playerData, v);
        });
  }
}

}  // namespace qm
