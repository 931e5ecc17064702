#pragma once
// The game's only contact with the banner/interstitial/rewarded network: one
// banner, one interstitial and one rewarded ad of the client, requested, shown on
// demand, the banner moved, and every ad event logged. It decides nothing; the ad
// manager (on the same object) does, through `instance`. The one event with a
// consequence, an earned reward, goes to AdsManager::admobRewardedAdCallBack.
//
// The ad unit ids default to the build settings QM_ADMOB_* (CMake cache
// variables); requests use the Android ids, the iOS ids are carried only.

#include "platform/ads/ad_clients.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"

#include <memory>
#include <string>

namespace qm {

class AdmobAds : public Component {
  QM_COMPONENT(AdmobAds, Component)

 public:
  // Each replaced by every request of its kind; empty before the first.
  std::shared_ptr<BannerView> bannerView;
  std::shared_ptr<InterstitialAd> interstitial;
  std::shared_ptr<RewardedAd> rewardBasedVideo;
  std::string androidBanner = QM_ADMOB_ANDROID_BANNER;
  std::string iOSBanner = QM_ADMOB_IOS_BANNER;
  std::string androidInterstitial = QM_ADMOB_ANDROID_INTERSTITIAL;
  std::string iOSInterstitial = QM_ADMOB_IOS_INTERSTITIAL;
  std::string androidVideoAd = QM_ADMOB_ANDROID_REWARDED;
  std::string iOSVideoAd = QM_ADMOB_IOS_REWARDED;
  static inline Ref<AdmobAds> instance;

  void RequestBanner();
  void RequestInterstitial();
  void RequestVideoAd();
  AdRequest createAdRequest();
  bool IsInterstitialAvailable();
  bool IsVideoAvailable();
  void showVideoAd();
  // Shows the interstitial if loaded (else logs "Interstitial is not ready yet."),
  // then requests a fresh one in both cases.
  void ShowInterstitial();
  // Top-right corner in gameplay, top centre otherwise; nothing without a banner.
  void setPosition(bool isGamePlay);
  void ShowBanner();
  void HideBanner();

  // Event handlers: one log line each at information level.
  void HandleAdLoaded(AdObject& sender, const AdEventArgs& args);
  void HandleAdFailedToLoad(AdObject& sender, const AdEventArgs& args);
  void HandleAdOpened(AdObject& sender, const AdEventArgs& args);
  void HandleAdClosing(AdObject& sender, const AdEventArgs& args);
  void HandleAdClosed(AdObject& sender, const AdEventArgs& args);
  void HandleAdLeftApplication(AdObject& sender, const AdEventArgs& args);
  void HandleInterstitialLoaded(AdObject& sender, const AdEventArgs& args);
  void HandleInterstitialFailedToLoad(AdObject& sender, const AdEventArgs& args);
  void HandleInterstitialOpened(AdObject& sender, const AdEventArgs& args);
  void HandleInterstitialClosing(AdObject& sender, const AdEventArgs& args);
  void HandleInterstitialClosed(AdObject& sender, const AdEventArgs& args);
  void HandleInterstitialLeftApplication(AdObject& sender, const AdEventArgs& args);
  void HandleVideoAdLoaded(AdObject& sender, const AdEventArgs& args);
  void HandleVideoAdFailedToLoad(AdObject& sender, const AdEventArgs& args);
  void HandleVideoAdOpened(AdObject& sender, const AdEventArgs& args);
  void HandleVideoAdClosing(AdObject& sender, const AdEventArgs& args);
  void HandleVideoAdClosed(AdObject& sender, const AdEventArgs& args);
  void HandleVideoAdApplication(AdObject& sender, const AdEventArgs& args);
  void HandleRewardBasedVideoRewarded(AdObject& sender, const AdEventArgs& args);

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

 private:
  MobileAdsClient& client();
  void info(const std::string& text);
  // Subscribes a handler of this wrapper to an event of an ad object.
  void subscribe(AdEvent& event, void (AdmobAds::*handler)(AdObject&, const AdEventArgs&));
};

}  // namespace qm
