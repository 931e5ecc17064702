#pragma once
// Settings of the desktop ad simulator: how often each kind of ad is filled, how
// long loading takes, how long a shown ad lasts and what the (simulated) viewer
// does. They come from ads.json (the player's one in the persistent data directory,
// else the one shipped in the content directory) and from the command line (--ads);
// a missing file means the defaults, a bad one gives one warning and the defaults.
// All times are seconds of the engine's real-time clock, which headless runs
// advance by the frame duration, so a seed and a frame duration repeat a run.
//
// ads.json (every key optional):
//   {
//     "banner":        {"fill": 0.9, "loadSeconds": [0.5, 1.5]},
//     "interstitial":  {"fill": 0.7, "loadSeconds": [1, 3]},
//     "rewarded":      {"fill": 0.7, "loadSeconds": [1, 3]},
//     "video":         {"fill": 0.6, "loadSeconds": [1, 4]},
//     "videoSupported": true,
//     "retrySeconds": 10,          video network: a placement left unfilled asks again
//     "closeButtonSeconds": 3,     interstitial: the close button appears
//     "skipButtonSeconds": 5,      videos and rewarded ads: the skip button appears
//     "videoSeconds": 15,          length of a video or rewarded ad
//     "showFailure": 0,            chance (0..1) that a video show fails
//     "viewer": "auto",            auto | player | watch | skip
//     "houseAds": [{"title": "...", "text": "...", "picture": "textures/promo/wide1.png"}]
//   }
//
// The viewer: "player" waits for clicks on the overlay's buttons; "watch" closes an
// interstitial when its close button appears and watches videos to the end; "skip"
// closes and skips at the first chance. "auto" is "player" in a windowed run and
// "watch" headless.

#include "platform/core/value.h"

#include <string>
#include <vector>

namespace qm {

struct AdFormatSettings {
  double fill = 0.7;            // chance 0..1 that a load gets an ad
  double minLoadSeconds = 1;    // loading takes a uniform draw from this range
  double maxLoadSeconds = 3;
};

struct HouseAd {
  std::string title;
  std::string text;
  std::string picture;  // PNG under data/, e.g. "textures/promo/wide1.png"
};

enum class AdViewer { Auto, Player, Watch, Skip };

struct AdSettings {
  AdFormatSettings banner{0.9, 0.5, 1.5};
  AdFormatSettings interstitial{0.7, 1, 3};
  AdFormatSettings rewarded{0.7, 1, 3};
  AdFormatSettings video{0.6, 1, 4};
  bool videoSupported = true;
  double retrySeconds = 10;
  double closeButtonSeconds = 3;
  double skipButtonSeconds = 5;
  double videoSeconds = 15;
  double showFailure = 0;
  AdViewer viewer = AdViewer::Auto;
  std::vector<HouseAd> houseAds;

  // Reads the keys present in `doc` over the current values. Throws DataError
  // naming the key on a bad value; nothing is changed then.
  void read(const Value& doc);
  // One command-line word: a comma-separated list of never, always, fill=F,
  // load=S (fixed load time), viewer=V. Returns an error text, empty on success.
  std::string applyOption(const std::string& text);
  void setFillForAll(double fill);
};

const char* adViewerName(AdViewer v);

}  // namespace qm
