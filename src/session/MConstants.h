#pragma once
// The session state every scene shares: the chosen mode and level, the outcome
// flags and counters of the level being played, and the gameplay scene names. It
// lives in static fields, survives every scene load and is never written to disk.

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

// The static fields of MConstants, in declaration order: type, name and the value
// a new process starts with. The declarations, ResetToStartValues and the
// registration are all made from this one list. RATE_US is the store's app-details
// page of this game (build settings QM_STORE_DETAILS_URL and QM_STORE_APP_ID).
#define QM_MCONSTANTS_FIELDS(FIELD)                                                         \
  FIELD(std::int32_t, CurrentLevelNumber, 1)                                                \
  FIELD(bool, isPlayerWin, false)                                                           \
  FIELD(bool, isGameOver, false)                                                            \
  FIELD(bool, startGarbagePick, false)                                                      \
  FIELD(std::string, OffCityEnv, "Garbage_Truck_Environmnet_Final_05")                      \
  FIELD(std::string, MountainEnv, "5th_Snow_Environmnet")                                   \
  FIELD(std::string, FreeModeEnv, "Garbage_Truck_Environmnet_Free")                         \
  FIELD(std::string, MountainEnv6, "6th_Summer_Environmnet")                                \
  FIELD(std::string, PradoParking, "Prado_Parking Environment New")                         \
  FIELD(std::string, RATE_US, std::string(QM_STORE_DETAILS_URL) + "?id=" + QM_STORE_APP_ID) \
  FIELD(bool, isPassengerPicked, false)                                                     \
  FIELD(bool, isPassengerMissed, false)                                                     \
  FIELD(bool, isGameStarted, false)                                                         \
  FIELD(bool, isTimeOver, false)                                                            \
  FIELD(std::int32_t, CarCount, 0)                                                          \
  FIELD(std::int32_t, DemageCount, 0)                                                       \
  FIELD(std::int32_t, GARBAGE_AMOUNT, 0)                                                    \
  FIELD(std::int32_t, GARBAGE_TOTAL, 3000)                                                  \
  FIELD(std::int32_t, collisionCount, 0)                                                    \
  FIELD(std::int32_t, maxCollisions, 1)                                                     \
  FIELD(GAME_MODES, CurrentGameMode, GAME_MODES::TRUCK_PARKING)

class MConstants {
 public:
  enum class GAME_MODES : std::int32_t { FREE = 0, LEVEL = 1, TRUCK_PARKING = 2, MOUNTAIN_LEVELS = 3 };

  enum class GOODS_TYPES : std::int32_t {
    CEMENT_GOODS = 0,
    HEYSACK_GOODS = 1,
    PLASTIC_GOODS = 2,
    WOOD_GOODS = 3,
    TREE_GOODS = 4,
    BOX_GOODS = 5,
    SACK_GOODS = 6,
    GAS_GOODS = 7,
    FUEL_GOODS = 8,
  };

  enum class LVL_ENV : std::int32_t { SUMMER_04 = 0, SUMMER_05 = 1, WINTER_04 = 2, WINTER_05 = 3, AUTOMN_04 = 4, AUTOMN_05 = 5 };

#define QM_MCONSTANTS_DECLARE(type, name, start) static inline type name = start;
  QM_MCONSTANTS_FIELDS(QM_MCONSTANTS_DECLARE)
#undef QM_MCONSTANTS_DECLARE

  // The store application id inside RATE_US.
  static constexpr const char* StoreAppId = QM_STORE_APP_ID;

  // Scene of an environment number (1 city levels, 2 mountain levels, 3 free roam,
  // 4 parking); environment 2 picks the snow or the summer mountain scene by level
  // number. No scene for any other environment.
  static std::optional<std::string> SceneForEnvironment(std::int32_t environment, std::int32_t levelNumber);
  // The snow scene serves mountain levels 1, 4, 5, 7, 10, 12, 13 and 15.
  static bool IsSnowMountainLevel(std::int32_t levelNumber);

  // Puts every field back to its start value (Registry::resetStatics runs it with the
  // other static classes' resets).
  static void ResetToStartValues();

  // Registers the enumerations and the static fields for scene data and the console.
  static void Register();
};

}  // namespace qm
