#pragma once
// The decision point for every ad moment of the game. Gameplay code reaches it
// through `instance` and skips its ad call when there is none.
//
// The ad networks are not on the desktop yet: until they are, every readiness test
// answers "not ready" and the show operations show nothing, which is how the game
// behaves on a device where no network has an ad. The operations are virtual so
// tests can stand in a recording ad manager.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <string>

namespace qm {

class AdsManager : public Component {
  QM_COMPONENT(AdsManager, Component)

  static inline Ref<AdsManager> instance;
  static inline std::string Zone_ID = "rewardedVideo";
  static inline std::int32_t count = 2;  // placement-ad turn: even = video network, odd = the banner network
  static inline bool isUnLockLevel = false;

  virtual void RequestInterstitial() {}
  virtual void RequestBanner() {}
  virtual void RemoveBanner() {}
  virtual void setPosition(bool isGamePlay) { (void)isGamePlay; }
  virtual bool isGamePlayAdReadyToShow() { return false; }
  virtual void ShowPlacementAd() { ++count; }
  virtual void ShowPauseVideoAd() {}
  virtual bool ShowPlacementAdForReset() { return false; }

  void onCreate() override { instance = this; }
  void onStart() override;
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

}  // namespace qm
