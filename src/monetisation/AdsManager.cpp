/*
 * Chooses between a video network and AdMob for each ad moment and hands out the reward of a
 * finished rewarded video. The video client comes from the engine's ad simulator, while AdMob is
 * reached through the AdmobAds instance, which may be absent. Placement ads take turns by the
 * parity of count, and both networks' reward callbacks end in routeReward. The first-run rule is a
 * question with a side effect: asking it marks and saves the profile.
 */
#include "monetisation/AdsManager.h"

#include "frontend/LevelSelectionMenuManager.h"
#include "frontend/MainMenuManager.h"
#include "monetisation/AdmobAds.h"
#include "platform/ads/ad_simulator.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "session/PlayerDataController.h"

namespace qm {

void AdsManager::reflect(TypeBuilder<AdsManager>& t) {
  t.field("androidGameId", &AdsManager::androidGameId)
      .field("iosGameId", &AdsManager::iosGameId)
      .field("testMode", &AdsManager::testMode)
      .op("RequestInterstitial", &AdsManager::RequestInterstitial)
      .op("RequestBanner", &AdsManager::RequestBanner)
      .op("RemoveBanner", &AdsManager::RemoveBanner)
      .op("setPosition", &AdsManager::setPosition)
      .op("isMenuAdReadyToShow", &AdsManager::isMenuAdReadyToShow)
      .op("isGamePlayAdReadyToShow", &AdsManager::isGamePlayAdReadyToShow)
      .op("ShowPlacementAd", &AdsManager::ShowPlacementAd)
      .op("showAdmob", &AdsManager::showAdmob)
      .op("ShowPauseVideoAd", &AdsManager::ShowPauseVideoAd)
      .op("ShowPlacementAdForReset", &AdsManager::ShowPlacementAdForReset)
      .op("showChartBoostInterstial", &AdsManager::showChartBoostInterstial)
      .op("ShowRewardedAdd", &AdsManager::ShowRewardedAdd)
      .op("isAdReady", &AdsManager::isAdReady)
      .op("HandleShowResult", &AdsManager::HandleShowResult)
      .op("admobRewardedAdCallBack", &AdsManager::admobRewardedAdCallBack);
}

// The static members have no object to reflect on, so they are registered separately, with
// ResetStatics as their reset. The enum is registered so that ShowResult values have names.
void AdsManager::Register() {
  registerEnum<ShowResult>("ShowResult", {{"Failed", ShowResult::Failed},
                                          {"Skipped", ShowResult::Skipped},
                                          {"Finished", ShowResult::Finished}});
  Registry::global()
      .addStatic("AdsManager")
      .field("Zone_ID", &Zone_ID)
      .field("count", &count)
      .field("isUnLockLevel", &isUnLockLevel)
      .reset(&ResetStatics);
}

// These values repeat the initialisers in the class and must change together with them.
void AdsManager::ResetStatics() {
  Zone_ID = "rewardedVideo";
  count = 2;
  isUnLockLevel = false;
}

void AdsManager::onCreate() { instance = Ref<AdsManager>(this); }

void AdsManager::onStart() {
  // Goes through the AdmobAds instance, which that component sets in its own onCreate; without one
  // the call does nothing.
  RequestInterstitial();
  engine().keepAcrossLoads(object());
  VideoAdsClient& v = video();
  // The isInitialized test keeps a later manager from initialising the same video client again.
  if (v.isSupported() && !v.isInitialized()) v.initialize(androidGameId, testMode);
}

void AdsManager::onDestroy() {
  if (instance == this) instance.reset();
}

VideoAdsClient& AdsManager::video() { return engine().system<AdSimulator>().videoAds(); }

AdmobAds* AdsManager::wrapper() const { return AdmobAds::instance.get(); }

bool AdsManager::admobLoaded() const {
  const AdmobAds* w = wrapper();
  return w && w->interstitial && w->interstitial->isLoaded();
}

// The stored flag is inverted: false means the profile is still new. With no profile loaded the
// answer is also false, so ads are then not held back.
bool AdsManager::firstTimeInProfile() {
  PlayerDataController* owner = PlayerDataController::Instance.get();
  if (!owner || owner->playerData.isNotFirstTime) return false;
  owner->playerData.isNotFirstTime = true;
  owner->Save();
  return true;
}

void AdsManager::RequestInterstitial() {
  if (AdmobAds* w = wrapper()) w->RequestInterstitial();
}

void AdsManager::RequestBanner() {
  if (AdmobAds* w = wrapper(); w && w->bannerView) w->bannerView->show();
}

void AdsManager::RemoveBanner() {
  if (AdmobAds* w = wrapper(); w && w->bannerView) w->bannerView->hide();
}

void AdsManager::setPosition(bool isGamePlay) {
  if (AdmobAds* w = wrapper()) w->setPosition(isGamePlay);
}

bool AdsManager::isMenuAdReadyToShow() {
  // Using up the first ask here also uses it up for showChartBoostInterstial, since both share the
  // one profile flag.
  if (firstTimeInProfile()) return false;
  return video().isReady() || admobLoaded();
}

bool AdsManager::isGamePlayAdReadyToShow() {
  // With count at 2 a ready video is enough; at 3 only a loaded AdMob interstitial counts.
  if (count % 2 == 0 && video().isReady()) return true;
  return admobLoaded();
}

// From a count of 2 with both networks ready, the video plays and count becomes 3; the next call
// shows AdMob and makes it 4. An even turn without a ready video goes to AdMob instead.
void AdsManager::ShowPlacementAd() {
  if (count % 2 == 0 && video().isReady()) {
    video().show();
  } else {
    showAdmob();
  }
  ++count;
}

void AdsManager::showAdmob() {
  if (admobLoaded()) {
    // admobLoaded has just proved that the wrapper exists, so it needs no null test here.
    wrapper()->ShowInterstitial();
  } else if (video().isReady()) {
    video().show();
  }
}

// Uses the video network alone and leaves count as it is, so a pause ad does not shift the
// placement turns.
void AdsManager::ShowPauseVideoAd() {
  if (video().isReady()) video().show();
}

bool AdsManager::ShowPlacementAdForReset() {
  // Tests both networks whatever the turn, because ShowPlacementAd falls back from either one to
  // the other. True therefore means that an ad was asked to show; on false, count stays as it was.
  if (!admobLoaded() && !video().isReady()) return false;
  ShowPlacementAd();
  return true;
}

void AdsManager::showChartBoostInterstial() {
  if (firstTimeInProfile()) return;
  if (video().isReady()) {
    video().show();
  } else if (AdmobAds* w = wrapper()) {
    // Called without a readiness test: if nothing is loaded, the wrapper logs that and requests a
    // fresh interstitial.
    w->ShowInterstitial();
  }
}

void AdsManager::ShowRewardedAdd() {
  ShowOptions options;
  // The result arrives later, so the callback holds a reference and does nothing if the manager is
  // gone by then.
  Ref<AdsManager> self(this);
  options.resultCallback = [self](ShowResult result) {
    if (AdsManager* m = self.get()) m->HandleShowResult(result);
  };
  // Readiness is asked for the Zone_ID placement, not the default one used by the menu and
  // placement ads, so one can be ready without the other.
  if (video().isReady(Zone_ID)) {
    video().show(Zone_ID, std::move(options));
  } else if (MainMenuManager* menu = MainMenuManager::Instance.get()) {
    menu->showSubMenu(SubMenuNames::NO_VIDEO_POPUP);
  }
}

bool AdsManager::isAdReady() { return video().isReady(Zone_ID); }

// Only a finished video pays; a failed or skipped one leaves just a log line.
void AdsManager::HandleShowResult(ShowResult result) {
  switch (result) {
    case ShowResult::Failed:
      engine().log().error("Video failed to show.");
      break;
    case ShowResult::Skipped:
      engine().log().warning("Video was skipped.");
      break;
    case ShowResult::Finished:
      routeReward();
      break;
  }
}

void AdsManager::admobRewardedAdCallBack(bool isSucces) {
  if (isSucces) routeReward();
}

void AdsManager::routeReward() {
  // The flag is read when the reward arrives, not when the video is requested, so it must not
  // change in between. If it is true and no level menu exists, nothing is paid and the popup is
  // not used instead.
  if (isUnLockLevel) {
    if (LevelSelectionMenuManager* levels = LevelSelectionMenuManager::Instance.get()) levels->UnlockLevel();
  } else if (MainMenuManager* menu = MainMenuManager::Instance.get()) {
    menu->showSubMenu(SubMenuNames::CONGRATS_POPUP);
  }
}

}  // namespace qm
