/*
 * Binds text names to the members of the three components that describe a new profile's defaults.
 * The reflect methods of DataContainerCar and PlayerEnvironmentDefaultData are defined here too,
 * beside that of PlayerData, whose lists refer to them.
 */
#include "session/PlayerData.h"

#include "platform/core/scene_object.h"

namespace qm {

void DataContainerCar::reflect(TypeBuilder<DataContainerCar>& t) {
  t.field("ID", &DataContainerCar::ID)
      .field("UnlockPrice", &DataContainerCar::UnlockPrice)
      .field("UpgradePrice", &DataContainerCar::UpgradePrice)
      .field("UpgradeLevel", &DataContainerCar::UpgradeLevel)
      .field("Speed", &DataContainerCar::Speed)
      .field("Acceleration", &DataContainerCar::Acceleration)
      .field("Control", &DataContainerCar::Control)
      .field("N2O", &DataContainerCar::N2O)
      .field("isLocked", &DataContainerCar::isLocked)
      .field("isFullyUpgraded", &DataContainerCar::isFullyUpgraded);
}

// The string is the name the data uses and the pointer is where the value lands, so renaming a
// member alone keeps existing data valid.
void PlayerEnvironmentDefaultData::reflect(TypeBuilder<PlayerEnvironmentDefaultData>& t) {
  t.field("ID", &PlayerEnvironmentDefaultData::ID)
      .field("UnlockPrice", &PlayerEnvironmentDefaultData::UnlockPrice)
      .field("isLocked", &PlayerEnvironmentDefaultData::isLocked);
}

// CurrentPlayerLevel and CurrentMode are bound as well, but PlayerDataController::fromDefaults
// copies neither into the new record.
void PlayerData::reflect(TypeBuilder<PlayerData>& t) {
  t.field("PlayerGold", &PlayerData::PlayerGold)
      .field("PlayerCash", &PlayerData::PlayerCash)
      .field("CurrentPlayerLevel", &PlayerData::CurrentPlayerLevel)
      .field("CurrentMode", &PlayerData::CurrentMode)
      .field("CarsList", &PlayerData::CarsList)
      .field("envioronmentList", &PlayerData::envioronmentList);
}

}  // namespace qm
