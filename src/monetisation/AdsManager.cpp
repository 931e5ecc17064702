#include "monetisation/AdsManager.h"

#include "platform/core/engine.h"

namespace qm {

void AdsManager::reflect(TypeBuilder<AdsManager>& t) {
  t.op("RequestInterstitial", &AdsManager::RequestInterstitial)
      .op("RequestBanner", &AdsManager::RequestBanner)
      .op("RemoveBanner", &AdsManager::RemoveBanner)
      .op("setPosition", &AdsManager::setPosition)
      .op("isGamePlayAdReadyToShow", &AdsManager::isGamePlayAdReadyToShow)
      .op("ShowPlacementAd", &AdsManager::ShowPlacementAd)
      .op("ShowPauseVideoAd", &AdsManager::ShowPauseVideoAd)
      .op("ShowPlacementAdForReset", &AdsManager::ShowPlacementAdForReset);
}

void AdsManager::onStart() {
  RequestInterstitial();
  engine().keepAcrossLoads(object());
}

}  // namespace qm
