#include "session/game_types.h"

#include "frontend/MainMenuManager.h"
#include "frontend/BackController.h"
#include "frontend/OnBack.h"
#include "frontend/MenuManager.h"
#include "frontend/Loading.h"
#include "frontend/LoadingFill.h"
#include "frontend/BlinkText.h"
#include "frontend/BlinkImage.h"
#include "frontend/MenuScript.h"
#include "frontend/ModeSelectionMenu.h"
#include "frontend/LevelSelectionMenuManager.h"
#include "frontend/LevelUIController.h"
#include "frontend/EnviornmentSelectionMenu.h"
#include "frontend/EnvironmentLockController.h"
#include "frontend/EnvironmentPopupManager.h"
#include "frontend/VehicleMenuManager.h"
#include "frontend/VehicleMenuManagerOffRoad.h"
#include "frontend/CarUnlockPopupMenu.h"
#include "frontend/OutOfCashMenu.h"
#include "frontend/CongratsPopup.h"
#include "frontend/LevelUpMenuManager.h"
#include "frontend/MenuNames.h"
#include "frontend/OrbitCameraMenu.h"
#include "level/DepotDemo.h"
#include "level/DirectionalArrow.h"
#include "level/GameOverMenuManager.h"
#include "level/HudMenuManager.h"
#include "level/IndicatorController.h"
#include "level/LevelsManager.h"
#include "level/MissionStatementController.h"
#include "level/PauseMenuManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "level/ReadyToGO.h"
#include "level/Timer.h"
#include "missions/CheckPoint.h"
#include "missions/CheckPointController.h"
#include "missions/CoinCollector.h"
#include "missions/CrateController.h"
#include "missions/CreateCheckPoint.h"
#include "missions/CutSceneCamera.h"
#include "missions/EnemySelfCreater.h"
#include "missions/ExplosionController.h"
#include "missions/FinishLineController.h"
#include "missions/FinishPointMechanism.h"
#include "missions/FreeModeGarbage.h"
#include "missions/FreeModeSpawnpoint.h"
#include "missions/FuelTrigger.h"
#include "missions/GarbageAmount.h"
#include "missions/GarbageCollector.h"
#include "missions/GarbageInfo.h"
#include "missions/GarbageParticles.h"
#include "missions/GarbageStart.h"
#include "missions/GoodsBehaviourController.h"
#include "missions/Helper.h"
#include "missions/HurdleCollider.h"
#include "missions/HurdleCreator.h"
#include "missions/LayerCullingScript.h"
#include "missions/ObjectRepositioner.h"
#include "missions/ParkingPoints.h"
#include "missions/PassengersSitting.h"
#include "missions/PickPassengers.h"
#include "missions/Rotator.h"
#include "missions/SelfDecativator.h"
#include "missions/SnowController.h"
#include "missions/StartHider.h"
#include "missions/TerrainRand.h"
#include "missions/truck/CustomSkidMarks.h"
#include "missions/truck/HoodCameraManager.h"
#include "missions/truck/LightsController.h"
#include "missions/truck/SmokeIntanition.h"
#include "missions/truck/WaterWheel.h"
#include "monetisation/AdmobAds.h"
#include "monetisation/AdsData.h"
#include "monetisation/AdsList.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsScript.h"
#include "monetisation/CrossPromotion.h"
#include "monetisation/CrossPromotionData.h"
#include "monetisation/MoreGames.h"
#include "monetisation/PromoButton.h"
#include "monetisation/PromoClickController.h"
#include "monetisation/PromoController.h"
#include "monetisation/PromoData.h"
#include "monetisation/PromoDataController.h"
#include "monetisation/RateUIMenuManager.h"
#include "monetisation/ScreenShotTaker.h"
#include "platform/core/reflection.h"
#include "session/MConstants.h"
#include "session/PlayerData.h"
#include "session/PlayerDataController.h"
#include "settings/SenstivityController.h"
#include "settings/SettingMenuManger.h"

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
  r.add<AdsManager>();
  r.add<AdmobAds>();
  AdsManager::Register();
  r.add<CheckPointController>("CheckPointController");
  r.add<ParkingPoints>("ParkingPoints");
  r.add<FreeModeSpawnpoint>("FreeModeSpawnpoint");
  r.add<DataContainerCar>("DataContainerCar");
  r.add<PlayerEnvironmentDefaultData>("PlayerEnvironmentDefaultData");
  r.add<PlayerData>("PlayerData");
  r.add<PlayerDataController>("PlayerDataController");
  PlayerDataController::Register();
  // Pure helpers that scripts call by class name.
  r.addStatic("GameOverMenuManager").op("FloatToTime", &GameOverMenuManager::FloatToTime);
  r.addStatic("OrbitCameraMenu").op("ClampAngle", &OrbitCameraMenu::ClampAngle);
  r.add<PromoDataScript>("PromoDataScript");
  r.add<PromoData>("PromoData");
  r.add<PromoDataController>("PromoDataController");
  r.add<AnalyticsScript>("AnalyticsScript");
  r.add<AdsList>();
  r.add<PromoController>();
  r.add<AdsData>();
  r.add<CrossPromotionData>();
  r.add<PromoClickController>();
  r.add<PromoButton>();
  r.add<CrossPromotion>();
  r.add<MoreGames>();
  r.add<RateUIMenuManager>();
  r.add<ScreenShotTaker>();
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
  // The front end and the settings.
  registerMenuNames();
  r.add<MainMenuManager>();
  r.add<BackController>();
  r.add<OnBack>();
  r.add<MenuManager>();
  r.add<Loading>();
  r.add<LoadingFill>();
  r.add<BlinkText>();
  r.add<BlinkImage>();
  r.add<MenuScript>();
  r.add<ModeSelectionMenu>();
  r.add<LevelSelectionMenuManager>();
  r.add<LevelUIController>();
  r.add<EnviornmentSelectionMenu>();
  r.add<EnvironmentLockController>();
  r.add<EnvironmentPopupManager>();
  r.add<VehicleMenuManager>();
  r.add<VehicleMenuManagerOffRoad>();
  r.add<CarUnlockPopupMenu>();
  r.add<OutOfCashMenu>();
  r.add<CongratsPopup>();
  r.add<LevelUpMenuManager>();
  r.add<SettingMenuManger>();
  r.add<SenstivityController>();
  MainMenuManager::Register();
  OutOfCashMenu::Register();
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
