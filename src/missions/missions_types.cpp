/*
 * Adds the mission and truck component classes to the global type registry. One function does all
 * the work, with a single add call per class, and the includes above it supply the class
 * definitions those calls are instantiated with. Registration happens when the function is called,
 * not at program load, so it must run before code that expects to find these types in the
 * registry.
 */
#include "missions/missions_types.h"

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
#include "platform/core/registry.h"

namespace qm {

// A new component needs both its include and an add line here. A misspelt class name stops the
// build, but a class left off the list still compiles and is simply not registered by this
// function.
void registerMissionsTypes() {
  // Bound by reference so that the adds reach the shared registry itself.
  Registry& r = Registry::global();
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
}

}  // namespace qm
