/*
 * Describes the three record structs to the nrbf code: class name, library, and each member with
 * its name. The profile's description refers to those of its two entry types, so asking for it
 * builds them first. PlayerDataController::Register walks the same description, so a field added
 * here also becomes a console property.
 */
#include "session/PlayerDataSerializeable.h"

namespace qm {

// The description is built on the first call and kept for the life of the process, so callers may
// hold the reference. Building it inside the function also avoids depending on the initialisation
// order of globals in different source files.
const nrbf::RecordType<PlayerCar>& PlayerCar::recordType() {
  // The chain must list the members in the order PlayerCar declares them, because the order of
  // these calls is the order of the description. The strings are separate from the C++ names, so
  // renaming a member does not require changing its string.
  static const auto type = nrbf::RecordType<PlayerCar>("PlayerCar", kRecordLibrary)
                               .field("ID", &PlayerCar::ID)
                               .field("UnlockPrice", &PlayerCar::UnlockPrice)
                               .field("UpgradePrice", &PlayerCar::UpgradePrice)
                               .field("UpgradeLevel", &PlayerCar::UpgradeLevel)
                               .field("Speed", &PlayerCar::Speed)
                               .field("Acceleration", &PlayerCar::Acceleration)
                               .field("Control", &PlayerCar::Control)
                               .field("N2O", &PlayerCar::N2O)
                               .field("isLocked", &PlayerCar::isLocked)
                               .field("isFullyUpgraded", &PlayerCar::isFullyUpgraded);
  return type;
}

// A member added to the struct but not to this chain would still count in the defaulted
// comparison, yet be absent from the record's description.
const nrbf::RecordType<PlayerEnvironment>& PlayerEnvironment::recordType() {
  static const auto type = nrbf::RecordType<PlayerEnvironment>("PlayerEnvironment", kRecordLibrary)
                               .field("ID", &PlayerEnvironment::ID)
                               .field("UnlockPrice", &PlayerEnvironment::UnlockPrice)
                               .field("isLocked", &PlayerEnvironment::isLocked);
  return type;
}

const nrbf::RecordType<PlayerDataSerializeable>& PlayerDataSerializeable::recordType() {
  using P = PlayerDataSerializeable;
  // The two list fields also pass the description of their entries. Those calls run while this
  // static is being initialised, so an entry type must not ask for
  // PlayerDataSerializeable::recordType() in turn: re-entering the initialisation is undefined
  // behaviour.
  static const auto type = nrbf::RecordType<P>("PlayerDataSerializeable", kRecordLibrary)
                               .field("PlayerGold", &P::PlayerGold)
                               .field("PlayerCash", &P::PlayerCash)
                               .field("Rank", &P::Rank)
                               .field("xpoints", &P::xpoints)
                               .field("CarsList", &P::CarsList, PlayerCar::recordType())
                               .field("envioronmentList", &P::envioronmentList, PlayerEnvironment::recordType())
                               .field("CurrentSelectedVehicle", &P::CurrentSelectedVehicle)
                               .field("LastUnlockedVehicle", &P::LastUnlockedVehicle)
                               .field("CurrentMode", &P::CurrentMode)
                               .field("CurrentEnvironment", &P::CurrentEnvironment)
                               .field("SelectedControl", &P::SelectedControl)
                               .field("isSoundOn", &P::isSoundOn)
                               .field("isPromoClicked", &P::isPromoClicked)
                               .field("currentSelectMountainLevel", &P::currentSelectMountainLevel)
                               .field("currentSelectLevel", &P::currentSelectLevel)
                               .field("isRateUSDone", &P::isRateUSDone)
                               .field("LastUnlockedLevel", &P::LastUnlockedLevel)
                               .field("LastUnlockedMountainLevel", &P::LastUnlockedMountainLevel)
                               .field("BestTime", &P::BestTime)
                               .field("isNotFirstTime", &P::isNotFirstTime)
                               .field("SensivityValue", &P::SensivityValue)
                               .field("isHighQuality", &P::isHighQuality);
  // Returns the same object on every call, with its field list already complete.
  return type;
}

}  // namespace qm
