#include "session/game_types.h"

#include "frontend/MainMenuManager.h"
#include "frontend/OrbitCameraMenu.h"
#include "level/DepotDemo.h"
#include "level/GameOverMenuManager.h"
#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "level/Timer.h"
#include "missions/CheckPoint.h"
#include "missions/CheckPointController.h"
#include "missions/FinishLineController.h"
#include "missions/ParkingPoints.h"
#include "monetisation/AdsManager.h"
#include "missions/FreeModeGarbage.h"
#include "missions/GarbageAmount.h"
#include "missions/GarbageCollector.h"
#include "missions/GarbageInfo.h"
#include "missions/GarbageParticles.h"
#include "missions/GarbageStart.h"
#include "missions/Hazards.h"
#include "missions/GoodsBehaviourController.h"
#include "missions/PassengersSitting.h"
#include "missions/PickPassengers.h"
#include "missions/SceneEffects.h"
#include "missions/VehicleEffects.h"
#include "monetisation/AnalyticsScript.h"
#include "monetisation/PromoData.h"
#include "monetisation/PromoDataController.h"
#include "platform/core/reflection.h"
#include "session/MConstants.h"
#include "session/PlayerData.h"
#include "session/PlayerDataController.h"

namespace qm {

void registerGameTypes() {
  MConstants::Register();
  Registry& r = Registry::global();
  r.add<DepotDemo>("DepotDemo");
  r.add<Level>("Level");
  r.add<LevelsManager>("LevelsManager");
  r.add<ReadyToGO>("ReadyToGO");
  r.add<MissionStatementController>("MissionStatementController");
  r.add<PlayerVehicleSpawner>("PlayerVehicleSpawner");
  r.add<HudMenuManager>("HudMenuManager");
  r.add<Timer>("Timer");
  r.add<DirectionalArrow>("DirectionalArrow");
  r.add<IndicatorController>("IndicatorController");
  r.add<GameOverMenuManager>("GameOverMenuManager");
  r.add<PauseMenuManager>("PauseMenuManager");
  r.add<AdsManager>("AdsManager");
  r.add<CheckPointController>("CheckPointController");
  r.add<ParkingPoints>("ParkingPoints");
  r.add<FreeModeSpawnpoint>("FreeModeSpawnpoint");
  r.add<DataContainerCar>("DataContainerCar");
  r.add<PlayerEnvironmentDefaultData>("PlayerEnvironmentDefaultData");
  r.add<PlayerData>("PlayerData");
  r.add<PlayerDataController>("PlayerDataController");
  PlayerDataController::Register();
  // Static state and pure helpers that scripts read and call by class name.
  r.addStatic("MainMenuManager")
      .field("isRankUp", &MainMenuManager::isRankUp)
      .field("isGoToGrage", &MainMenuManager::isGoToGrage)
      .field("isGoToMountain", &MainMenuManager::isGoToMountain)
      .field("isGoToCampaign", &MainMenuManager::isGoToCampaign)
      .field("isModeScreen", &MainMenuManager::isModeScreen)
      .op("ResetReturnRequests", &MainMenuManager::ResetReturnRequests);
  r.addStatic("GameOverMenuManager").op("FloatToTime", &GameOverMenuManager::FloatToTime);
  r.addStatic("OrbitCameraMenu").op("ClampAngle", &OrbitCameraMenu::ClampAngle);
  r.add<PromoDataScript>("PromoDataScript");
  r.add<PromoData>("PromoData");
  r.add<PromoDataController>("PromoDataController");
  r.add<AnalyticsScript>("AnalyticsScript");
  r.add<GarbageStart>("GarbageStart");
  r.add<GarbageCollector>("GarbageCollector");
  r.add<GarbageInfo>("GarbageInfo");
  r.add<GarbageAmount>("GarbageAmount");
  r.add<FreeModeGarbage>("FreeModeGarbage");
  r.add<GarbageParticles>("GarbageParticles");
  r.add<CheckPoint>("CheckPoint");
  r.add<StartHider>("StartHider");
  r.add<CreateCheckPoint>("CreateCheckPoint");
  r.add<FinishLineController>("FinishLineController");
  r.add<FinishPointMechanism>("FinishPointMechanism");
  r.add<GoodsBehaviourController>("GoodsBehaviourController");
  r.add<PickPassengers>("PickPassengers");
  r.add<PassengersSitting>("PassengersSitting");
  r.add<Rotator>("Rotator");
  r.add<SelfDecativator>("SelfDecativator");
  r.add<LayerCullingScript>("LayerCullingScript");
  r.add<SnowController>("SnowController");
  r.add<TerrainRand>("TerrainRand");
  r.add<OrbitCameraMenu>("OrbitCameraMenu");
  r.add<HurdleCollider>("HurdleCollider");
  r.add<CrateController>("CrateController");
  r.add<ExplosionController>("ExplosionController");
  r.add<FuelTrigger>("FuelTrigger");
  r.add<HurdleCreator>("HurdleCreator");
  r.add<EnemySelfCreater>("EnemySelfCreater");
  r.add<CoinCollector>("CoinCollector");
  r.add<ObjectRepositioner>("ObjectRepositioner");
  r.add<HoodCameraManager>("HoodCameraManager");
  r.add<LightsController>("LightsController");
  r.add<WaterWheel>("WaterWheel");
  r.add<SmokeIntanition>("SmokeIntanition");
  r.add<CustomSkidMarks>("CustomSkidMarks");
  r.add<Helper>("Helper");
  r.add<CutSceneCamera>("CutSceneCamera");
}

}  // namespace qm
