/*
 * Publishes the controller through Instance, builds a new profile record from the default data,
 * and exposes the live record as properties of a static named Profile. The properties look
 * Instance up at each access, so they can be registered before a controller exists and follow
 * whichever one was created last.
 */
#include "session/PlayerDataController.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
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
  // Set before becomeOwner, so code run from there can already reach this controller through
  // Instance.
  Instance = Ref<PlayerDataController>(this);
  becomeOwner();
}

// Members not assigned here keep the record's own initial values: BestTime stays 500000, while
// gold goes from the record's 10000 to the template's amount, 100 unless configured.
PlayerDataSerializeable PlayerDataController::fromDefaults(const PlayerData& defaults) const {
  PlayerDataSerializeable fresh;
  fresh.PlayerCash = defaults.PlayerCash;
  fresh.PlayerGold = defaults.PlayerGold;
  for (std::size_t i = 0; i < defaults.CarsList.size(); ++i) {
    const Ref<DataContainerCar>& d = defaults.CarsList[i];
    // An empty entry stops the build with its index in the message instead of being skipped, since
    // skipping would shift the garage order.
    if (!d) throw DataError("PlayerData.CarsList entry " + std::to_string(i) + " is empty");
    // The values are matched by position, so their order must follow the declaration in PlayerCar;
    // two swapped prices would still compile.
    fresh.CarsList.add(PlayerCar{d->ID, d->UnlockPrice, d->UpgradePrice, d->UpgradeLevel, d->Speed, d->Acceleration,
                                 d->Control, d->N2O, d->isLocked, d->isFullyUpgraded});
  }
  for (std::size_t i = 0; i < defaults.envioronmentList.size(); ++i) {
    const Ref<PlayerEnvironmentDefaultData>& d = defaults.envioronmentList[i];
    if (!d) throw DataError("PlayerData.envioronmentList entry " + std::to_string(i) + " is empty");
    fresh.envioronmentList.add(PlayerEnvironment{d->ID, d->UnlockPrice, d->isLocked});
  }
  return fresh;
}

void PlayerDataController::Register() {
  StaticBuilder profile = Registry::global().addStatic("Profile");
  for (const nrbf::Field& f : PlayerDataSerializeable::recordType().fields()) {
    // Both lambdas keep this pointer after the loop, so the field descriptions must outlive the
    // registered properties.
    const nrbf::Field* field = &f;
    profile.property(
        f.name,
        [field]() -> Value {
          // Without a controller a read gives an empty Value, whereas a write throws.
          PlayerDataController* owner = Instance.get();
          return owner ? nrbf::fieldToValue(*field, &owner->playerData) : Value();
        },
        [field](const Value& v, BindContext&) {
          // A write changes the record in memory; the lambda does not call Save.
          PlayerDataController* owner = Instance.get();
          if (!owner) throw DataError("there is no profile: no PlayerDataController has been created");
          nrbf::fieldFromValue(*field, &owner->playerData, v);
        });
  }
}

}  // namespace qm
