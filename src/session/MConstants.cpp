#include "session/MConstants.h"

#include "platform/core/reflection.h"

namespace qm {

bool MConstants::IsSnowMountainLevel(std::int32_t levelNumber) {
  switch (levelNumber) {
    case 1: case 4: case 5: case 7: case 10: case 12: case 13: case 15: return true;
    default: return false;
  }
}

std::optional<std::string> MConstants::SceneForEnvironment(std::int32_t environment, std::int32_t levelNumber) {
  switch (environment) {
    case 1: return OffCityEnv;
    case 2: return IsSnowMountainLevel(levelNumber) ? MountainEnv : MountainEnv6;
    case 3: return FreeModeEnv;
    case 4: return PradoParking;
    default: return std::nullopt;
  }
}

void MConstants::ResetToStartValues() {
  CurrentLevelNumber = 1;
  isPlayerWin = false;
  isGameOver = false;
  startGarbagePick = false;
  OffCityEnv = "Garbage_Truck_Environmnet_Final_05";
  MountainEnv = "5th_Snow_Environmnet";
  FreeModeEnv = "Garbage_Truck_Environmnet_Free";
  MountainEnv6 = "6th_Summer_Environmnet";
  PradoParking = "Prado_Parking Environment New";
  RATE_US = std::string(QM_STORE_DETAILS_URL) + "?id=" + QM_STORE_APP_ID;
  isPassengerPicked = false;
  isPassengerMissed = false;
  isGameStarted = false;
  isTimeOver = false;
  CarCount = 0;
  DemageCount = 0;
  GARBAGE_AMOUNT = 0;
  GARBAGE_TOTAL = 3000;
  collisionCount = 0;
  maxCollisions = 1;
  CurrentGameMode = GAME_MODES::TRUCK_PARKING;
}

void MConstants::Register() {
  using M = GAME_MODES;
  registerEnum<GAME_MODES>("GAME_MODES", {{"FREE", M::FREE},
                                          {"LEVEL", M::LEVEL},
                                          {"TRUCK_PARKING", M::TRUCK_PARKING},
                                          {"MOUNTAIN_LEVELS", M::MOUNTAIN_LEVELS}});
  using G = GOODS_TYPES;
  registerEnum<GOODS_TYPES>("GOODS_TYPES", {{"CEMENT_GOODS", G::CEMENT_GOODS},
                                            {"HEYSACK_GOODS", G::HEYSACK_GOODS},
                                            {"PLASTIC_GOODS", G::PLASTIC_GOODS},
                                            {"WOOD_GOODS", G::WOOD_GOODS},
                                            {"TREE_GOODS", G::TREE_GOODS},
                                            {"BOX_GOODS", G::BOX_GOODS},
                                            {"SACK_GOODS", G::SACK_GOODS},
                                            {"GAS_GOODS", G::GAS_GOODS},
                                            {"FUEL_GOODS", G::FUEL_GOODS}});
  using E = LVL_ENV;
  registerEnum<LVL_ENV>("LVL_ENV", {{"SUMMER_04", E::SUMMER_04},
                                    {"SUMMER_05", E::SUMMER_05},
                                    {"WINTER_04", E::WINTER_04},
                                    {"WINTER_05", E::WINTER_05},
                                    {"AUTOMN_04", E::AUTOMN_04},
                                    {"AUTOMN_05", E::AUTOMN_05}});

  Registry::global()
      .addStatic("MConstants")
      .field("CurrentLevelNumber", &CurrentLevelNumber)
      .field("isPlayerWin", &isPlayerWin)
      .field("isGameOver", &isGameOver)
      .field("startGarbagePick", &startGarbagePick)
      .field("OffCityEnv", &OffCityEnv)
      .field("MountainEnv", &MountainEnv)
      .field("FreeModeEnv", &FreeModeEnv)
      .field("MountainEnv6", &MountainEnv6)
      .field("PradoParking", &PradoParking)
      .field("RATE_US", &RATE_US)
      .field("isPassengerPicked", &isPassengerPicked)
      .field("isPassengerMissed", &isPassengerMissed)
      .field("isGameStarted", &isGameStarted)
      .field("isTimeOver", &isTimeOver)
      .field("CarCount", &CarCount)
      .field("DemageCount", &DemageCount)
      .field("GARBAGE_AMOUNT", &GARBAGE_AMOUNT)
      .field("GARBAGE_TOTAL", &GARBAGE_TOTAL)
      .field("collisionCount", &collisionCount)
      .field("maxCollisions", &maxCollisions)
      .field("CurrentGameMode", &CurrentGameMode);
}

}  // namespace qm
