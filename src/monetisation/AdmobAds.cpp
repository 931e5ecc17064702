/*
 * Wraps the mobile ads client for the rest of the game. Starting the component requests a banner
 * and an interstitial; a rewarded ad is requested only through RequestVideoAd. Each request
 * creates a new ad object, stores it over the former one, connects the handlers and then starts
 * loading. Events come back through subscribe to the Handle methods, which log them, show a loaded
 * banner or pass an earned reward on to AdsManager.
 */
#include "monetisation/AdmobAds.h"

#include "monetisation/AdsManager.h"
#include "platform/ads/ad_simulator.h"
#include "platform/core/engine.h"

namespace qm {

// Makes the unit ids and the request, query and show calls reachable by name. The ad objects and
// event handlers are not registered.
void AdmobAds::reflect(TypeBuilder<AdmobAds>& t) {
  t.field("androidBanner", &AdmobAds::androidBanner)
      .field("iOSBanner", &AdmobAds::iOSBanner)
      .field("androidInterstitial", &AdmobAds::androidInterstitial)
      .field("iOSInterstitial", &AdmobAds::iOSInterstitial)
      .field("androidVideoAd", &AdmobAds::androidVideoAd)
      .field("iOSVideoAd", &AdmobAds::iOSVideoAd)
      .op("RequestBanner", &AdmobAds::RequestBanner)
      .op("RequestInterstitial", &AdmobAds::RequestInterstitial)
      .op("RequestVideoAd", &AdmobAds::RequestVideoAd)
      .op("IsInterstitialAvailable", &AdmobAds::IsInterstitialAvailable)
      .op("IsVideoAvailable", &AdmobAds::IsVideoAvailable)
      .op("showVideoAd", &AdmobAds::showVideoAd)
      .op("ShowInterstitial", &AdmobAds::ShowInterstitial)
      .op("setPosition", &AdmobAds::setPosition)
      .op("ShowBanner", &AdmobAds::ShowBanner)
      .op("HideBanner", &AdmobAds::HideBanner);
}

MobileAdsClient& AdmobAds::client() { return engine().system<AdSimulator>().mobileAds(); }

void AdmobAds::info(const std::string& text) { engine().log().info(text); }

// Takes the handler as a member pointer, so one helper serves every ad kind as long as the
// handlers share this signature.
void AdmobAds::subscribe(AdEvent& event, void (AdmobAds::*handler)(AdObject&, const AdEventArgs&)) {
  // The ad object may outlive this wrapper (an ad on screen finishes its show).
  Ref<AdmobAds> self(this);
  // The reference is tested at each event, so one that arrives after this component is gone is
  // dropped and not run on a dead object.
  event.subscribe([self, handler](AdObject& sender, const AdEventArgs& args) {
    if (AdmobAds* w = self.get()) (w->*handler)(sender, args);
  });
}

// Other code finds the wrapper through instance from here on. The object is kept across scene
// loads so that its loaded ads and their subscriptions survive a scene change.
void AdmobAds::onCreate() {
  instance = Ref<AdmobAds>(this);
  engine().keepAcrossLoads(object());
}

void AdmobAds::onStart() {
  RequestBanner();
  RequestInterstitial();
}

void AdmobAds::onDestroy() {
  // Clears the shared reference only if it still points here, so destroying an older wrapper does
  // not unhook a newer one.
  if (instance == this) instance.reset();
}

// The banner, interstitial and rewarded loads all take their request from here, so a setting added
// here reaches all three.
AdRequest AdmobAds::createAdRequest() { return AdRequest{}; }

// A new banner starts at the top, whatever setPosition chose for the one before. Handlers are
// connected before loadAd, so an event raised during the load call is not missed.
void AdmobAds::RequestBanner() {
  bannerView = client().createBanner(androidBanner, AdSize::Banner, AdPosition::Top);
  subscribe(bannerView->onAdLoaded, &AdmobAds::HandleAdLoaded);
  subscribe(bannerView->onAdFailedToLoad, &AdmobAds::HandleAdFailedToLoad);
  subscribe(bannerView->onAdOpening, &AdmobAds::HandleAdOpened);
  subscribe(bannerView->onAdClosed, &AdmobAds::HandleAdClosed);
  bannerView->loadAd(createAdRequest());
}

// Runs at start and again after each ShowInterstitial. Once the new object is stored,
// IsInterstitialAvailable speaks of that one and is false until it has loaded.
void AdmobAds::RequestInterstitial() {
  interstitial = client().createInterstitial(androidInterstitial);
  subscribe(interstitial->onAdLoaded, &AdmobAds::HandleInterstitialLoaded);
  subscribe(interstitial->onAdFailedToLoad, &AdmobAds::HandleInterstitialFailedToLoad);
  subscribe(interstitial->onAdOpening, &AdmobAds::HandleInterstitialOpened);
  subscribe(interstitial->onAdClosed, &AdmobAds::HandleInterstitialClosed);
  interstitial->loadAd(createAdRequest());
}

void AdmobAds::RequestVideoAd() {
  rewardBasedVideo = client().createRewarded(androidVideoAd);
  subscribe(rewardBasedVideo->onAdLoaded, &AdmobAds::HandleVideoAdLoaded);
  subscribe(rewardBasedVideo->onAdFailedToLoad, &AdmobAds::HandleVideoAdFailedToLoad);
  subscribe(rewardBasedVideo->onAdOpening, &AdmobAds::HandleVideoAdOpened);
  subscribe(rewardBasedVideo->onAdClosed, &AdmobAds::HandleVideoAdClosed);
  // The reward has its own event, apart from closing, so an ad closed without earning it pays
  // nothing.
  subscribe(rewardBasedVideo->onUserEarnedReward, &AdmobAds::HandleRewardBasedVideoRewarded);
  rewardBasedVideo->loadAd(createAdRequest());
}

// The pointer is empty until the first request, so the null test must come before isLoaded.
bool AdmobAds::IsInterstitialAvailable() { return interstitial && interstitial->isLoaded(); }

bool AdmobAds::IsVideoAvailable() { return rewardBasedVideo && rewardBasedVideo->isLoaded(); }

// Does not test for readiness and, unlike ShowInterstitial, requests no successor. Callers ask
// IsVideoAvailable beforehand and call RequestVideoAd for the next ad.
void AdmobAds::showVideoAd() {
  if (rewardBasedVideo) rewardBasedVideo->show();
}

void AdmobAds::ShowInterstitial() {
  if (interstitial && interstitial->isLoaded()) {
    interstitial->show();
  } else {
    info("Interstitial is not ready yet.");
  }
  // Must follow show(), because it replaces the stored ad; requested earlier, the fresh and still
  // unloaded ad would be the one shown.
  RequestInterstitial();
}

void AdmobAds::setPosition(bool isGamePlay) {
  if (bannerView) bannerView->setPosition(isGamePlay ? AdPosition::TopRight : AdPosition::Top);
}

void AdmobAds::ShowBanner() {
  if (bannerView) bannerView->show();
}

void AdmobAds::HideBanner() {
  if (bannerView) bannerView->hide();
}

// ---- events -------------------------------------------------------------------------

void AdmobAds::HandleAdLoaded(AdObject&, const AdEventArgs&) {
  // A banner appears as soon as it has loaded, without a ShowBanner call; a HideBanner made before
  // this event does not hold it back.
  if (bannerView) bannerView->show();
  info("HandleAdLoaded event received.");
}
void AdmobAds::HandleAdFailedToLoad(AdObject&, const AdEventArgs& args) {
  // The logged text begins with HandleFailedToReceiveAd and not with this method's name, which
  // matters when searching the log.
  info("HandleFailedToReceiveAd event received with message: " + args.message);
}
void AdmobAds::HandleAdOpened(AdObject&, const AdEventArgs&) { info("HandleAdOpened event received"); }
void AdmobAds::HandleAdClosing(AdObject&, const AdEventArgs&) { info("HandleAdClosing event received"); }
void AdmobAds::HandleAdClosed(AdObject&, const AdEventArgs&) { info("HandleAdClosed event received"); }
void AdmobAds::HandleAdLeftApplication(AdObject&, const AdEventArgs&) {
  info("HandleAdLeftApplication event received");
}
void AdmobAds::HandleInterstitialLoaded(AdObject&, const AdEventArgs&) {
  info("HandleInterstitialLoaded event received.");
}
// Starts no retry. The next attempt comes with the next RequestInterstitial, which
// ShowInterstitial also makes when nothing is loaded.
void AdmobAds::HandleInterstitialFailedToLoad(AdObject&, const AdEventArgs& args) {
  info("HandleInterstitialFailedToLoad event received with message: " + args.message);
}
void AdmobAds::HandleInterstitialOpened(AdObject&, const AdEventArgs&) {
  info("HandleInterstitialOpened event received");
}
void AdmobAds::HandleInterstitialClosing(AdObject&, const AdEventArgs&) {
  info("HandleInterstitialClosing event received");
}
// No new request is needed here, as ShowInterstitial already made one right after the show.
void AdmobAds::HandleInterstitialClosed(AdObject&, const AdEventArgs&) {
  info("HandleInterstitialClosed event received");
}
void AdmobAds::HandleInterstitialLeftApplication(AdObject&, const AdEventArgs&) {
  info("HandleInterstitialLeftApplication event received");
}
void AdmobAds::HandleVideoAdLoaded(AdObject&, const AdEventArgs&) { info("HandleVideoAdLoaded event received."); }
void AdmobAds::HandleVideoAdFailedToLoad(AdObject&, const AdEventArgs& args) {
  info("HandleVideoAdFailedToLoad event received with message: " + args.message);
}
void AdmobAds::HandleVideoAdOpened(AdObject&, const AdEventArgs&) { info("HandleVideoAdOpened event received"); }
void AdmobAds::HandleVideoAdClosing(AdObject&, const AdEventArgs&) { info("HandleVideoAdClosing event received"); }
void AdmobAds::HandleVideoAdClosed(AdObject&, const AdEventArgs&) { info("HandleVideoAdClosed event received"); }
void AdmobAds::HandleVideoAdApplication(AdObject&, const AdEventArgs&) {
  info("HandleVideoAdApplication event received");
}
// Passes true because this event itself means the reward was earned. Without an AdsManager the
// reward goes nowhere and only the log line remains.
void AdmobAds::HandleRewardBasedVideoRewarded(AdObject&, const AdEventArgs&) {
  if (AdsManager::instance) AdsManager::instance->admobRewardedAdCallBack(true);
  info("User rewarded with: ");
}

}  // namespace qm
