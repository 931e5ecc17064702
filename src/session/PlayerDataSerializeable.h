#pragma once
// The player's profile as GameState.Gd holds it: PlayerDataSerializeable with its
// PlayerCar and PlayerEnvironment entries. Fields are in declaration order, which
// is the member order in the file; the initial values are those of a record the
// game constructs (reading a file sets every field from the file).

#include "platform/save/record.h"

#include <cstdint>

namespace qm {

// The library that the game's saved record classes belong to.
inline constexpr const char* kRecordLibrary = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

struct PlayerCar {
  std::int32_t ID = 0;
  std::int32_t UnlockPrice = 0;   // gold
  std::int32_t UpgradePrice = 0;  // cash per upgrade step
  std::int32_t UpgradeLevel = 0;  // upgrade steps bought
  float Speed = 0;
  float Acceleration = 0;
  float Control = 0;
  float N2O = 0;
  bool isLocked = false;
  bool isFullyUpgraded = false;

  bool operator==(const PlayerCar&) const = default;
  static const nrbf::RecordType<PlayerCar>& recordType();
};

struct PlayerEnvironment {
  std::int32_t ID = 0;
  std::int32_t UnlockPrice = 0;  // gold
  bool isLocked = false;

  bool operator==(const PlayerEnvironment&) const = default;
  static const nrbf::RecordType<PlayerEnvironment>& recordType();
};

struct PlayerDataSerializeable {
  std::int32_t PlayerGold = 10000;
  std::int32_t PlayerCash = 100000;
  std::int32_t Rank = 1;
  std::int32_t xpoints = 0;
  nrbf::RecordList<PlayerCar> CarsList;  // garage order; entry CurrentSelectedVehicle - 1 is selected
  nrbf::RecordList<PlayerEnvironment> envioronmentList;
  std::int32_t CurrentSelectedVehicle = 1;
  std::int32_t LastUnlockedVehicle = 1;
  std::int32_t CurrentMode = 1;
  std::int32_t CurrentEnvironment = 1;  // 1 city, 2 mountain, 3 free roam, 4 parking
  std::int32_t SelectedControl = 0;
  bool isSoundOn = true;
  bool isPromoClicked = false;
  std::int32_t currentSelectMountainLevel = 1;
  std::int32_t currentSelectLevel = 1;
  bool isRateUSDone = false;
  std::int32_t LastUnlockedLevel = 1;
  std::int32_t LastUnlockedMountainLevel = 1;
  float BestTime = 500000;
  bool isNotFirstTime = false;
  float SensivityValue = 1;
  bool isHighQuality = false;

  bool operator==(const PlayerDataSerializeable&) const = default;
  static const nrbf::RecordType<PlayerDataSerializeable>& recordType();
};

}  // namespace qm
