#include "session/game_types.h"

#include "frontend/OrbitCameraMenu.h"
#include "level/DepotDemo.h"
#include "missions/FreeModeGarbage.h"
#include "missions/GarbageAmount.h"
#include "missions/GarbageCollector.h"
#include "missions/GarbageInfo.h"
#include "missions/GarbageStart.h"
#include "missions/SceneEffects.h"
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
  r.add<DataContainerCar>("DataContainerCar");
  r.add<PlayerEnvironmentDefaultData>("PlayerEnvironmentDefaultData");
  r.add<PlayerData>("PlayerData");
  r.add<PlayerDataController>("PlayerDataController");
  PlayerDataController::Register();
  r.add<PromoDataScript>("PromoDataScript");
  r.add<PromoData>("PromoData");
  r.add<PromoDataController>("PromoDataController");
  r.add<AnalyticsScript>("AnalyticsScript");
  r.add<GarbageStart>("GarbageStart");
  r.add<GarbageCollector>("GarbageCollector");
  r.add<GarbageInfo>("GarbageInfo");
  r.add<GarbageAmount>("GarbageAmount");
  r.add<FreeModeGarbage>("FreeModeGarbage");
  r.add<Rotator>("Rotator");
  r.add<SelfDecativator>("SelfDecativator");
  r.add<LayerCullingScript>("LayerCullingScript");
  r.add<SnowController>("SnowController");
  r.add<TerrainRand>("TerrainRand");
  r.add<OrbitCameraMenu>("OrbitCameraMenu");
}

}  // namespace qm
