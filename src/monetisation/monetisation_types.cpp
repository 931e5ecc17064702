/*
 * Adds the component types of this directory to the global registry in one fixed sequence. Types
 * that are held in lists come before the components that hold them: PromoDataScript before
 * PromoData, AdsList before PromoController, AdsData before CrossPromotionData.
 */
#include "monetisation/monetisation_types.h"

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
#include "platform/core/registry.h"

namespace qm {

// A new component type needs both its include above and its own line here.
void registerMonetisationTypes() {
  Registry& r = Registry::global();
  r.add<AdsManager>();
  r.add<AdmobAds>();
  // This is a static function of AdsManager, called in addition to adding its component type.
  AdsManager::Register();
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
