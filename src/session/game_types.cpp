/*
 * Fills the global Registry with the game's types, folder by folder. Three forms occur: r.add<T>()
 * puts in a class, addStatic(name).op(...) puts a function under a text name, and a class's own
 * Register() adds what that class registers for itself. Where a class has both an add and a
 * Register() call here, the add comes first. The function keeps no state and returns nothing; its
 * result is the contents of Registry::global(). The include list is long because each add<T>()
 * names its class at compile time.
 */
#include "session/game_types.h"

#include "frontend/BackController.h"
#include "frontend/BlinkImage.h"
#include "frontend/BlinkText.h"
#include "frontend/CarUnlockPopupMenu.h"
#include "frontend/CongratsPopup.h"
#include "frontend/EnviornmentSelectionMenu.h"
#include "frontend/EnvironmentLockController.h"
#include "frontend/EnvironmentPopupManager.h"
#include "frontend/LevelSelectionMenuManager.h"
#include "frontend/LevelUIController.h"
#include "frontend/LevelUpMenuManager.h"
#include "frontend/Loading.h"
#include "frontend/LoadingFill.h"
#include "frontend/MainMenuManager.h"
#include "frontend/MenuManager.h"
#include "frontend/MenuNames.h"
#include "frontend/MenuScript.h"
#include "frontend/ModeSelectionMenu.h"
#include "frontend/OnBack.h"
#include "frontend/OrbitCameraMenu.h"
#include "frontend/OutOfCashMenu.h"
#include "frontend/VehicleMenuManager.h"
#include "frontend/VehicleMenuManagerOffRoad.h"
#include "level/DepotDemo.h"
#include "level/DirectionalArrow.h"
#include "level/GameOverMenuManager.h"
#include "level/DriveReadout.h"
#include "level/HudMenuManager.h"
#include "level/LevelRuns.h"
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

// A new component class needs two edits here: its header among the includes and an add line in its
// folder's group. The compiler notices when the first is forgotten but not the second, since a
// class left out of this list still compiles.
void registerGameTypes() {
  // MConstants has no add line in this function; it takes part through Register() alone.
  MConstants::Register();
  Registry& r = Registry::global();

  // session/
  r.add<DataContainerCar>();
  // DataContainerCar and this type have no header of their own name in the include list; they
  // arrive through one of the headers above.
  r.add<PlayerEnvironmentDefaultData>();
  r.add<PlayerData>();
  r.add<PlayerDataController>();
  // Runs after the add of the same class, so the component type is already in the registry by
  // then.
  PlayerDataController::Register();

  // level/
  r.add<DepotDemo>();
  r.add<Level>();
  r.add<LevelsManager>();
  r.add<ReadyToGO>();
  r.add<MissionStatementController>();
  r.add<PlayerVehicleSpawner>();
  r.add<HudMenuManager>();
  r.add<DriveReadout>();
  r.add<Timer>();
  r.add<DirectionalArrow>();
  r.add<IndicatorController>();
  r.add<GameOverMenuManager>();
  r.add<PauseMenuManager>();
  // GameOverMenuManager gets two entries: the component above and this static one, which offers
  // FloatToTime by name. The name is a plain string, so renaming the function in C++ does not
  // change the text it is looked up by.
  r.addStatic("GameOverMenuManager").op("FloatToTime", &GameOverMenuManager::FloatToTime);
  HudMenuManager::Register();
  // LevelRuns, like MConstants, is not added as a component in this function.
  LevelRuns::Register();
  ReadyToGO::Register();

  // missions/
  r.add<CheckPointController>();
  r.add<ParkingPoints>();
  r.add<FreeModeSpawnpoint>();
  r.add<GarbageStart>();
  r.add<GarbageCollector>();
  r.add<GarbageInfo>();
  r.add<GarbageAmount>();
  r.add<FreeModeGarbage>();
  r.add<GarbageParticles>();
  r.add<CheckPoint>();
  r.add<StartHider>();
  r.add<CreateCheckPoint>();
  r.add<FinishLineController>();
  r.add<FinishPointMechanism>();
  r.add<GoodsBehaviourController>();
  r.add<PickPassengers>();
  r.add<PassengersSitting>();
  r.add<Rotator>();
  r.add<SelfDecativator>();
  r.add<LayerCullingScript>();
  r.add<SnowController>();
  r.add<TerrainRand>();
  r.add<HurdleCollider>();
  r.add<CrateController>();
  r.add<ExplosionController>();
  r.add<FuelTrigger>();
  r.add<HurdleCreator>();
  r.add<EnemySelfCreater>();
  r.add<CoinCollector>();
  r.add<ObjectRepositioner>();
  r.add<Helper>();
  r.add<CutSceneCamera>();

  // missions/truck/
  r.add<HoodCameraManager>();
  r.add<LightsController>();
  r.add<WaterWheel>();
  r.add<SmokeIntanition>();
  r.add<CustomSkidMarks>();

  // frontend/
  r.addStatic("OrbitCameraMenu").op("ClampAngle", &OrbitCameraMenu::ClampAngle);
  // The same pairing as for GameOverMenuManager, but the other way round: the static entry with
  // ClampAngle is made first, then the component.
  r.add<OrbitCameraMenu>();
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
  MainMenuManager::Register();
  OutOfCashMenu::Register();

  // settings/
  r.add<SettingMenuManger>();
  // registerSettingsTypes adds the same two settings classes to the same registry, so a class
  // added to or dropped from one list belongs in the other as well.
  r.add<SenstivityController>();

  // monetisation/
  r.add<AdsManager>();
  r.add<AdmobAds>();
  AdsManager::Register();
  // PromoDataScript has no header of that name in the include list. It is a separate type from
  // PromoData and PromoDataController below, though the names look alike.
  r.add<PromoDataScript>();
  r.add<PromoData>();
  r.add<PromoDataController>();
  r.add<AnalyticsScript>();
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
}

}  // namespace qm
