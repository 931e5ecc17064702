#pragma once
// The two ad network clients the game talks to, as a phone build would have them:
//
//   MobileAdsClient  banners, interstitials and rewarded ads, each an ad object
//                    created for an ad unit id, loaded with an (empty) request, and
//                    raising events: loaded, failed to load, opening, closed, and for
//                    rewarded ads the earned reward.
//   VideoAdsClient   the video network: initialise with a game id, ask whether a
//                    placement is ready, show it, and get one result per show through
//                    the show options (failed, skipped, finished).
//
// Every event and result arrives on the game thread, at the end of a frame, never
// inside the call that caused it. An ad object dropped by the game (its last
// shared_ptr released) raises nothing more while it loads; one that is on screen
// finishes its show and still reports opening and closing.
//
// On the desktop both are served by the ad simulator (ad_simulator.h).
//
//   auto banner = client.createBanner(unitId, AdSize::Banner, AdPosition::Top);
//   banner->onAdLoaded.subscribe([](AdObject&, const AdEventArgs&) { ... });
//   banner->loadAd(AdRequest{});

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm {

// What an ad event carries: the failure text for failed loads, the reward for an
// earned reward; empty otherwise.
struct AdEventArgs {
  std::string message;
  std::string rewardType;
  double rewardAmount = 0;
};

class AdObject;

// One event of an ad object; every subscription is called in order.
class AdEvent {
 public:
  using Handler = std::function<void(AdObject& sender, const AdEventArgs& args)>;
  void subscribe(Handler h) { handlers_.push_back(std::move(h)); }
  std::size_t subscriptions() const { return handlers_.size(); }
  void raise(AdObject& sender, const AdEventArgs& args) const {
    for (const Handler& h : handlers_) h(sender, args);
  }

 private:
  std::vector<Handler> handlers_;
};

// An ad request: no keywords, no targeting (the game sends only empty ones).
struct AdRequest {
  std::vector<std::string> keywords;
};

enum class AdSize { Banner };  // the standard 320 x 50 banner
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* adPositionName(AdPosition p);

class AdObject {
 public:
  virtual ~AdObject() = default;
  const std::string& adUnitId() const { return unitId_; }
  // True once the ad has arrived (for an interstitial, until it has been shown).
  virtual bool isLoaded() const = 0;
  virtual void loadAd(const AdRequest& request) = 0;

  AdEvent onAdLoaded;
  AdEvent onAdFailedToLoad;
  AdEvent onAdOpening;
  AdEvent onAdClosed;

 protected:
  explicit AdObject(std::string unitId) : unitId_(std::move(unitId)) {}

 private:
  std::string unitId_;
};

class BannerView : public AdObject {
 public:
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void setPosition(AdPosition position) = 0;
  virtual AdPosition position() const = 0;
  virtual bool visible() const = 0;  // shown and loaded

 protected:
  using AdObject::AdObject;
};

class InterstitialAd : public AdObject {
 public:
  // Shows a loaded interstitial once; does nothing when it is not loaded.
  virtual void show() = 0;

 protected:
  using AdObject::AdObject;
};

class RewardedAd : public AdObject {
 public:
  virtual void show() = 0;
  AdEvent onUserEarnedReward;

 protected:
  using AdObject::AdObject;
};

class MobileAdsClient {
 public:
  virtual ~MobileAdsClient() = default;
  virtual std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
  virtual std::shared_ptr<RewardedAd> createRewarded(const std::string& adUnitId) = 0;
};

// The result of a video show, with the network's numbering.
enum class ShowResult : std::int32_t { Failed = 0, Skipped = 1, Finished = 2 };
const char* showResultName(ShowResult r);

struct ShowOptions {
  std::function<void(ShowResult)> resultCallback;
};

class VideoAdsClient {
 public:
  virtual ~VideoAdsClient() = default;
  virtual bool isSupported() const = 0;
  virtual bool isInitialized() const = 0;
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  // The default placement ("video"), or a named one.
  virtual bool isReady() const = 0;
  virtual bool isReady(const std::string& placementId) const = 0;
  virtual void show() = 0;
  virtual void show(const std::string& placementId, ShowOptions options) = 0;
  static constexpr const char* kDefaultPlacement = "video";
};

}  // namespace qm
