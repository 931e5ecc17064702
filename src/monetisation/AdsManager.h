#pragma once
// The decision point for every ad moment of the game: whether an ad is ready,
// which of the two networks serves it, and what a watched rewarded video pays.
// Placement ads (level end, truck reset) alternate between the networks by the
// run-wide `count`; menu interstitials ask the video network first; rewarded
// videos come from the video network only; the banner is the wrapper's
// (AdmobAds, on the same object). Gameplay code reaches it through `instance` and
// skips its ad call when there is none.
//
// The operations are virtual so tests can stand in a recording ad manager.

#include "platform/ads/ad_clients.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <string>

namespace qm {

class AdmobAds;

class AdsManager : public Component {
  QM_COMPONENT(AdsManager, Component)

 public:
  static inline std::string Zone_ID = "rewardedVideo";  // the video network's rewarded placement
  // Placement-ad turn: even = the video network, odd = AdMob. Every run starts at 2.
  static inline std::int32_t count = 2;
  static inline Ref<AdsManager> instance;
  // Where the next finished rewarded video pays: true = the next level, false = the
  // gold popup. Set by the caller before each request, never cleared here.
  static inline bool isUnLockLevel = false;

  // Settings of the object: the video network's game ids (build settings
  // QM_VIDEO_ANDROID_GAME_ID / QM_VIDEO_IOS_GAME_ID by default; only the Android
  // one is used) and its test mode.
  std::string androidGameId = QM_VIDEO_ANDROID_GAME_ID;
  std::string iosGameId = QM_VIDEO_IOS_GAME_ID;
  bool testMode = false;

  virtual void RequestInterstitial();
  virtual void RequestBanner();
  virtual void RemoveBanner();
  virtual void setPosition(bool isGamePlay);
  // First-run rule (the first ask in a profile's life answers false and saves),
  // then: the video network's default placement or the AdMob interstitial is ready.
  virtual bool isMenuAdReadyToShow();
  // The alternation rule: even turn and the video network ready, else AdMob loaded.
  virtual bool isGamePlayAdReadyToShow();
  // One placement ad under the alternation rule; `count` advances in every case.
  virtual void ShowPlacementAd();
  virtual void showAdmob();
  virtual void ShowPauseVideoAd();
  virtual bool ShowPlacementAdForReset();
  // Menu interstitial: first-run rule, then the video network, else AdMob.
  virtual void showChartBoostInterstial();
  // The rewarded video, or the no-video popup when it is not ready.
  virtual void ShowRewardedAdd();
  virtual bool isAdReady();
  virtual void HandleShowResult(ShowResult result);
  virtual void admobRewardedAdCallBack(bool isSucces);

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

  // The console's static class "AdsManager": Zone_ID, count, isUnLockLevel.
  static void Register();
  // Back to the values a new process starts with (tests).
  static void ResetStatics();

 protected:
  VideoAdsClient& video();
  AdmobAds* wrapper() const;
  bool admobLoaded() const;
  // The first-run rule: true (and the profile marked and saved) on the first ask.
  bool firstTimeInProfile();
  void routeReward();
};

}  // namespace qm
