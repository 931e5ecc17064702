#pragma once
// The session state every scene shares: the chosen mode and level, the outcome
// flags and counters of the level being played, and the gameplay scene names. It
// lives in static fields, survives every scene load and is never written to disk.

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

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

  // In declaration order, with the values a new process starts with.
  static inline std::int32_t CurrentLevelNumber = 1;
  static inline bool isPlayerWin = false;
  static inline bool isGameOver = false;
  static inline bool startGarbagePick = false;
  static inline std::string OffCityEnv = "Garbage_Truck_Environmnet_Final_05";
  static inline std::string MountainEnv = "5th_Snow_Environmnet";
  static inline std::string FreeModeEnv = "Garbage_Truck_Environmnet_Free";
  static inline std::string MountainEnv6 = "6th_Summer_Environmnet";
  static inline std::string PradoParking = "Prado_Parking Environment New";
  // The store's app-details page of this game (build settings QM_STORE_DETAILS_URL
  // and QM_STORE_APP_ID).
  static inline std::string RATE_US = std::string(QM_STORE_DETAILS_URL) + "?id=" + QM_STORE_APP_ID;
  static inline bool isPassengerPicked = false;
  static inline bool isPassengerMissed = false;
  static inline bool isGameStarted = false;
  static inline bool isTimeOver = false;
  static inline std::int32_t CarCount = 0;
  static inline std::int32_t DemageCount = 0;
  static inline std::int32_t GARBAGE_AMOUNT = 0;
  static inline std::int32_t GARBAGE_TOTAL = 3000;
  static inline std::int32_t collisionCount = 0;
  static inline std::int32_t maxCollisions = 1;
  static inline GAME_MODES CurrentGameMode = GAME_MODES::TRUCK_PARKING;

  // The store application id inside RATE_US.
  static constexpr const char* StoreAppId = QM_STORE_APP_ID;

  // Scene of an environment number (1 city levels, 2 mountain levels, 3 free roam,
  // 4 parking); environment 2 picks the snow or the summer mountain scene by level
  // number. No scene for any other environment.
  static std::optional<std::string> SceneForEnvironment(std::int32_t environment, std::int32_t levelNumber);
  // The snow scene serves mountain levels 1, 4, 5, 7, 10, 12, 13 and 15.
  static bool IsSnowMountainLevel(std::int32_t levelNumber);

  // Puts every field back to its start value (tests, and a fresh run in one process).
  static void ResetToStartValues();

  // Registers the enumerations and the static fields for scene data and the console.
  static void Register();
};

}  // namespace qm
