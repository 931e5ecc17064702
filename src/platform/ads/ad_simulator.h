#pragma once
// The desktop stand-in for both ad networks (ad_clients.h): an engine system that
// loads ads after a drawn time with a drawn fill, shows them as a full-screen house
// ad drawn by the UI layer, and raises the networks' events and results at the end
// of a frame on the game thread. Fill and load times come from the engine's one
// random generator, so a seed repeats a run; every load request draws the same
// two numbers whatever the fill, so the ad settings never shift the game's own
// draws. All times are on the real-time clock (headless runs advance it by the
// frame duration): a video shown over the pause menu, whose game clock runs a
// thousand times slower, still ends.
//
// On screen, one full-screen ad at a time ("AdOverlay", a UI tree kept across
// scene loads, drawn above everything): an interstitial gets its close button
// after closeButtonSeconds, a video or rewarded ad its skip button after
// skipButtonSeconds and ends by itself after videoSeconds. Further shows wait
// until it closes. The banner is a strip ("AdBanner") at the position asked for.
//
// Counters and a history of what was asked and answered are kept for tests and
// for the console's static class "Ads" (docs/automation.md).

#include "platform/ads/ad_clients.h"
#include "platform/ads/ad_settings.h"
#include "platform/core/engine.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qm {

struct AdUnitStats {
  int requests = 0;  // loads asked for
  int filled = 0;    // loads that got an ad
  int noFill = 0;    // loads that failed
  int shows = 0;     // show calls that put an ad on screen (or in the queue)
  int opened = 0;
  int closed = 0;
  int rewarded = 0;  // rewards earned (rewarded ads)
  int finished = 0;  // video results
  int skipped = 0;
  int failed = 0;
};

class AdSimulator final : public EngineSystem {
 public:
  explicit AdSimulator(Engine& engine);
  ~AdSimulator() override;

  // The simulator of the newest engine (what the console's "Ads" class reads).
  static AdSimulator* active();
  // The settings file read at start: the player's ads.json in the persistent data
  // directory when there is one, else the shipped one in the content directory.
  static std::filesystem::path settingsFile(const Engine& engine);

  AdSettings& settings() { return settings_; }
  // Windowed runs wait for the player by default (viewer "auto").
  void setInteractive(bool interactive) { interactive_ = interactive; }
  AdViewer effectiveViewer() const;

  MobileAdsClient& mobileAds();
  VideoAdsClient& videoAds();

  // --- what is on screen ---------------------------------------------------------------
  // "none", "interstitial", "rewarded" or the video placement being shown.
  std::string showing() const;
  std::size_t queuedShows() const;  // waiting behind the one on screen
  bool closeAvailable() const;
  bool skipAvailable() const;
  // The overlay's buttons (also for the console and tests); ignored when the
  // button is not there.
  void pressClose();
  void pressSkip();
  bool bannerVisible() const;
  std::string bannerPosition() const;  // "none" without a visible banner

  // --- records -------------------------------------------------------------------------
  // By unit: "banner", "interstitial", "rewarded", "video", "rewardedVideo" (and any
  // other placement asked for).
  const AdUnitStats& stats(const std::string& unit) const;
  const std::vector<std::string>& history() const { return history_; }
  bool videoInitialized() const;
  const std::string& videoGameId() const;
  bool videoTestMode() const;

  // The back key belongs to a full-screen ad while one is up: it closes the ad
  // when its close button is shown and never reaches what the ad covers.
  void beginFrame() override;
  void endFrame() override;

  // Internal to the simulator's ad objects.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  AdSettings settings_;
  bool interactive_ = false;
  std::vector<std::string> history_;
};

// The console's static class "Ads": counters <unit><Counter> (interstitialRequests,
// videoShows, rewardedVideoFinished ...), showing, bannerVisible, bannerPosition,
// videoInitialized, history; fill, loadSeconds and viewer can be set.
void registerAdStatics();

}  // namespace qm
