/*
 * Simulates two ad services, a banner/interstitial/rewarded client and a video network, for one
 * engine. A load draws its outcome and delay from the engine's random source and finishes through
 * a timer. A show joins one queue common to both services, and its front entry owns the overlay on
 * screen. Game calls change state or add timers, and endFrame() then runs the due timers and
 * brings the overlay and banner strip up to date. Counters and a bounded history record what
 * happened, and registerAdStatics() exposes them to the console.
 */
#include "platform/ads/ad_simulator.h"

#include "platform/ads/ad_overlay_controls.h"
#include "platform/core/registry.h"
#include "platform/save/save_file.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_layout.h"

#include <algorithm>
#include <cmath>

namespace qm {

const char* adPositionName(AdPosition p) {
  switch (p) {
    case AdPosition::Top: return "top";
    case AdPosition::Bottom: return "bottom";
    case AdPosition::TopLeft: return "top-left";
    case AdPosition::TopRight: return "top-right";
    case AdPosition::BottomLeft: return "bottom-left";
    case AdPosition::BottomRight: return "bottom-right";
    case AdPosition::Center: return "center";
  }
  // Reached only by a value outside the enum, since the switch returns for every named position.
  return "top";
}

// The text ends up in the history line that endFront() writes for a video, so changing a name
// changes what readers of the history see.
const char* showResultName(ShowResult r) {
  switch (r) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
  }
  return "Failed";
}

namespace {

// Not an owner: the constructor sets it and the destructor clears it, so with two simulators the
// one created last is the one the console reaches.
AdSimulator* gActive = nullptr;
constexpr std::size_t kAdEventsKept = 500;  // lines of the simulator's history
constexpr int kOverlaySortOrder = 1000;  // above every canvas of the game
constexpr int kBannerSortOrder = 900;

// A load goes from Idle to Loading and then to Loaded or Failed. Showing an interstitial, a
// rewarded ad or a video turns Loaded into Used, so one load pays for one show and the next show
// needs a new load.
enum class LoadState { Idle, Loading, Loaded, Failed, Used };

// Anchors are fractions of the parent and offsets are reference pixels from them. For example,
// anchors at x = 1 with offsets -70 and -10 give a box 60 wide that ends 10 from the parent's
// right edge.
struct Rect {
  Vec2 anchorMin, anchorMax, offsetMin, offsetMax;
};

Rect fullScreen() { return {{0, 0}, {1, 1}, {0, 0}, {0, 0}}; }

// A widget object laid out in its parent (reference pixels, y down).
SceneObject& uiChild(Engine& engine, SceneObject& parent, const std::string& name, const Rect& r) {
  SceneObject& o = engine.createObject(name, &parent);
  UILayout& l = o.addComponent<UILayout>();
  l.anchorMin = r.anchorMin;
  l.anchorMax = r.anchorMax;
  l.offsetMin = r.offsetMin;
  l.offsetMax = r.offsetMax;
  return o;
}

Text& label(Engine& engine, SceneObject& parent, const std::string& name, const Rect& r, const std::string& text,
            float fontSize, bool bold = false) {
  Text& t = uiChild(engine, parent, name, r).addComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.bold = bold;
  return t;
}

// The root is kept across scene loads, so an ad on screen outlives a level change. The code that
// creates a root must therefore also destroy it.
SceneObject& canvasRoot(Engine& engine, const std::string& name, int sortOrder) {
  SceneObject& root = engine.createObject(name);
  engine.keepAcrossLoads(root);
  root.addComponent<UICanvas>().sortOrder = sortOrder;
  return root;
}

}  // namespace

// ---- shared state -------------------------------------------------------------------

struct AdSimulator::Impl {
  // The due time is absolute on the engine's real-time clock. The sequence number orders timers
  // that fall due at the same moment by when they were requested.
  struct Timer {
    double due;
    std::uint64_t seq;
    std::function<void()> fn;
  };
  enum class ShowKind { Interstitial, Rewarded, Video };
  // A request to show one ad. Either `ad` is set (interstitial and rewarded) or `placement` is
  // (video), and endFront() chooses the counters and callbacks by testing `ad`.
  struct Show {
    ShowKind kind;
    std::shared_ptr<AdObject> ad;  // AdMob ads: kept alive while on screen
    std::string placement;         // video network
    ShowOptions options;
    // Negative while the show waits in the queue. openFront() puts the real-time clock here, and
    // other methods take a value of zero or more to mean that the ad is open.
    double openedAt = -1;
    // Decided when the video show is requested, acted on when its turn comes in openFront().
    bool failing = false;
    std::size_t creative = 0;
  };

  class MobileClient;
  class VideoClient;

  Engine& engine;
  AdSimulator& owner;
  std::vector<Timer> timers;
  std::uint64_t seq = 0;
  // Keyed by ad kind for the first service ("banner", "interstitial", "rewarded") and by placement
  // name for the video network.
  std::map<std::string, AdUnitStats> stats;
  // The front entry is the ad on screen or the one about to open; the others wait in request
  // order.
  std::deque<Show> shows;
  std::size_t nextCreative = 0;
  Ref<SceneObject> overlay;
  Ref<SceneObject> bannerStrip;
  // What updateBanner() last drew, which lets it leave the strip alone while the position stays
  // the same.
  std::string bannerShownAt = "none";
  // Weak, so the game's own pointer decides how long a banner lives; updateBanner() drops the
  // expired entries.
  std::vector<std::weak_ptr<BannerView>> banners;
  std::unique_ptr<MobileClient> mobile;
  std::unique_ptr<VideoClient> video;

  Impl(Engine& e, AdSimulator& o);
  ~Impl();

  // Even a delay of zero does not call `fn` here: it waits for the next runTimers(), so callers
  // can finish their own state changes first.
  void after(double seconds, std::function<void()> fn) {
    timers.push_back(Timer{engine.realtime() + seconds, seq++, std::move(fn)});
  }
  // Drops the oldest line once the limit is reached, so a long run holds at most 500 lines.
  void note(const std::string& line) {
    auto& h = owner.history_;
    if (h.size() >= kAdEventsKept) h.erase(h.begin());
    h.push_back(line);
  }
  // Draws fill and load time for one load (always both draws).
  std::pair<bool, double> draw(const AdFormatSettings& f) {
    // Both numbers are taken even when the load gets no ad, so a changed fill rate does not shift
    // the random sequence for later loads. With fill 0.7 and a range of 1 to 3 s, draws of 0.65
    // and 0.25 give a filled load after 1 + 2 * 0.25 = 1.5 s.
    const float u = engine.random().value();
    const float t = engine.random().value();
    // The explicit tests settle 0 and 1 without the draw: 0 gets no ad and 1 gets one whatever `u`
    // is.
    const bool filled = f.fill >= 1 || (f.fill > 0 && u < f.fill);
    return {filled, f.minLoadSeconds + (f.maxLoadSeconds - f.minLoadSeconds) * double{t}};
  }
  // Calls a game handler and logs a standard exception instead of passing it on. Without this a
  // throwing handler would cut short the caller, for example endFront() before it opens the next
  // show.
  void raise(const AdEvent& event, AdObject& sender, const AdEventArgs& args, const char* what) {
    try {
      event.raise(sender, args);
    } catch (const std::exception& e) {
      engine.log().error(std::string("ads: the ") + what + " handler failed: " + e.what());
    }
  }

  void queueShow(Show s);
  void pressClose();
  void pressSkip();
  void openFront();
  void endFront(ShowResult result);
  void runTimers();
  void updateOverlay();
  void buildOverlay(const Show& s);
  void updateBanner();
  // Gives 0 when nothing is open, so callers that need an open show must test openedAt themselves.
  double elapsed() const { return shows.empty() || shows.front().openedAt < 0 ? 0 : engine.realtime() - shows.front().openedAt; }
  bool isVideoLike() const { return !shows.empty() && shows.front().kind != ShowKind::Interstitial; }
};

// ---- AdMob stand-in ----------------------------------------------------------------

namespace {

// Loading shared by the three ad kinds, on top of the interface given as Base. Objects must be
// held by a shared_ptr, because loadAd() calls shared_from_this().
template <class Base>
class SimAd : public Base, public std::enable_shared_from_this<SimAd<Base>> {
 public:
  SimAd(AdSimulator::Impl& sim, std::string unit, std::string kind, const AdFormatSettings& format)
      : Base(std::move(unit)), sim_(sim), kind_(std::move(kind)), format_(format) {}

  bool isLoaded() const override { return state_ == LoadState::Loaded; }

  void loadAd(const AdRequest&) override {
    if (state_ == LoadState::Loading) return;  // one load at a time, as the client does
    state_ = LoadState::Loading;
    ++sim_.stats[kind_].requests;
    const auto [filled, delay] = sim_.draw(format_);
    sim_.note(kind_ + " load " + this->adUnitId());
    // The timer holds a weak pointer so that a pending load does not keep alive an ad the game has
    // let go. Such a load counts as a request but as neither filled nor noFill, so the three
    // counters need not add up.
    std::weak_ptr<SimAd> self = this->shared_from_this();
    sim_.after(delay, [self, filled = filled, &sim = sim_, kind = kind_] {
      auto ad = self.lock();
      if (!ad) return;  // dropped by the game while loading
      if (filled) {
        // The state changes before the handler runs, so a handler that calls show() at once finds
        // the ad loaded.
        ad->state_ = LoadState::Loaded;
        ++sim.stats[kind].filled;
        sim.note(kind + " loaded");
        sim.raise(ad->onAdLoaded, *ad, {}, "loaded");
      } else {
        // Leaving Loading first lets the handler call loadAd() again, which would otherwise return
        // without doing anything.
        ad->state_ = LoadState::Failed;
        ++sim.stats[kind].noFill;
        sim.note(kind + " no fill");
        sim.raise(ad->onAdFailedToLoad, *ad, AdEventArgs{"No fill", {}, 0}, "failed-to-load");
      }
    });
  }

 protected:
  AdSimulator::Impl& sim_;
  std::string kind_;
  // A reference into the simulator's settings, so a fill rate or load time changed from the
  // console applies to the next load of an existing ad.
  const AdFormatSettings& format_;
  LoadState state_ = LoadState::Idle;
};

class SimBanner final : public SimAd<BannerView> {
 public:
  SimBanner(AdSimulator::Impl& sim, std::string unit, AdPosition pos)
      : SimAd(sim, std::move(unit), "banner", sim.owner.settings().banner), position_(pos) {}
  ~SimBanner() override = default;
  void show() override {
    shown_ = true;
  }
  void hide() override {
    shown_ = false;
  }
  void setPosition(AdPosition p) override {
    position_ = p;
  }
  AdPosition position() const override { return position_; }
  // Calling loadAd() again on a loaded banner makes it invisible until the new load succeeds,
  // because the state leaves Loaded.
  bool visible() const override { return shown_ && isLoaded(); }

 private:
  AdPosition position_;
  bool shown_ = true;  // a banner shows itself once loaded unless hidden
};

class SimInterstitial final : public SimAd<InterstitialAd> {
 public:
  SimInterstitial(AdSimulator::Impl& sim, std::string unit)
      : SimAd(sim, std::move(unit), "interstitial", sim.owner.settings().interstitial) {}
  void show() override {
    if (state_ != LoadState::Loaded) {
      sim_.note("interstitial show refused: not loaded");
      return;
    }
    // Marked before queueing, so a second show() is refused even while this one still waits its
    // turn.
    state_ = LoadState::Used;
    // The queue entry shares ownership, so the game may drop its pointer as soon as show() returns
    // and the ad still opens and raises its events.
    sim_.queueShow(AdSimulator::Impl::Show{AdSimulator::Impl::ShowKind::Interstitial, shared_from_this(), {}, {}});
  }
};

class SimRewarded final : public SimAd<RewardedAd> {
 public:
  SimRewarded(AdSimulator::Impl& sim, std::string unit)
      : SimAd(sim, std::move(unit), "rewarded", sim.owner.settings().rewarded) {}
  void show() override {
    if (state_ != LoadState::Loaded) {
      sim_.note("rewarded show refused: not loaded");
      return;
    }
    state_ = LoadState::Used;
    sim_.queueShow(AdSimulator::Impl::Show{AdSimulator::Impl::ShowKind::Rewarded, shared_from_this(), {}, {}});
  }
};

}  // namespace

class AdSimulator::Impl::MobileClient final : public MobileAdsClient {
 public:
  explicit MobileClient(Impl& sim) : sim_(sim) {}
  std::shared_ptr<BannerView> createBanner(const std::string& unit, AdSize, AdPosition position) override {
    auto b = std::make_shared<SimBanner>(sim_, unit, position);
    // Creation order matters here: updateBanner() and bannerPosition() take the last visible
    // entry, so the newest visible banner wins.
    sim_.banners.push_back(b);
    sim_.note(std::string("banner create ") + unit + " " + adPositionName(position));
    return b;
  }
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unit) override {
    sim_.note("interstitial create " + unit);
    return std::make_shared<SimInterstitial>(sim_, unit);
  }
  std::shared_ptr<RewardedAd> createRewarded(const std::string& unit) override {
    sim_.note("rewarded create " + unit);
    return std::make_shared<SimRewarded>(sim_, unit);
  }

 private:
  Impl& sim_;
};

// ---- video network stand-in ----------------------------------------------------------

class AdSimulator::Impl::VideoClient final : public VideoAdsClient {
 public:
  explicit VideoClient(Impl& sim) : sim_(sim) {}

  // Read from the settings at each call; initialize() does nothing but note the refusal while this
  // is false.
  bool isSupported() const override { return sim_.owner.settings().videoSupported; }
  bool isInitialized() const override { return initialized_; }
  void initialize(const std::string& gameId, bool testMode) override {
    if (!isSupported()) {
      sim_.note("video initialise refused: not supported");
      return;
    }
    // A repeated call keeps the first game id and test mode and does not start more loads.
    if (initialized_) return;
    initialized_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    sim_.note("video initialise " + gameId + (testMode ? " test" : ""));
    sim_.engine.log().info("video network: initialised for game " + gameId + (testMode ? " (test ads)" : ""));
    // These two placements start loading here. Later loads come from a finished show or a retry,
    // so a placement with another name never becomes ready.
    load(kDefaultPlacement);
    load("rewardedVideo");
  }
  bool isReady() const override { return isReady(kDefaultPlacement); }
  bool isReady(const std::string& placement) const override {
    // Uses find() rather than operator[], so asking about an unknown placement does not add it to
    // the map.
    auto it = placements_.find(placement);
    return initialized_ && it != placements_.end() && it->second == LoadState::Loaded;
  }
  void show() override { show(kDefaultPlacement, {}); }
  void show(const std::string& placement, ShowOptions options) override {
    AdUnitStats& st = sim_.stats[placement];
    sim_.note("video show " + placement);
    if (!isReady(placement)) {
      // The network answers a show that cannot happen with a failed result.
      ++st.failed;
      sim_.note("video result " + placement + " Failed");
      sim_.engine.log().warning("video network: placement '" + placement + "' is not ready");
      if (options.resultCallback) {
        // The callback goes through a zero-delay timer, so the game gets the failure after show()
        // has returned, as it would for a real show, and not from inside its own call.
        auto cb = options.resultCallback;
        sim_.after(0, [cb, &sim = sim_] {
          try {
            cb(ShowResult::Failed);
          } catch (const std::exception& e) {
            sim.engine.log().error(std::string("ads: the video result handler failed: ") + e.what());
          }
        });
      }
      return;
    }
    // The placement stays Used while the show is queued or on screen, and endFront() asks for its
    // next ad once the result is delivered.
    placements_[placement] = LoadState::Used;
    Show s{ShowKind::Video, nullptr, placement, std::move(options)};
    // With a failure chance of 0 no random number is drawn, so the random sequence is the same as
    // if the option did not exist.
    s.failing = sim_.owner.settings().showFailure > 0 &&
                double{sim_.engine.random().value()} < sim_.owner.settings().showFailure;
    sim_.queueShow(std::move(s));
  }

  // A placement asks for its next ad (after initialising, after a show, after a
  // load that got none).
  void load(const std::string& placement) {
    placements_[placement] = LoadState::Loading;
    ++sim_.stats[placement].requests;
    const auto [filled, delay] = sim_.draw(sim_.owner.settings().video);
    sim_.note("video load " + placement);
    sim_.after(delay, [this, placement, filled = filled] {
      if (filled) {
        placements_[placement] = LoadState::Loaded;
        ++sim_.stats[placement].filled;
        sim_.note("video ready " + placement);
      } else {
        placements_[placement] = LoadState::Failed;
        ++sim_.stats[placement].noFill;
        sim_.note("video no fill " + placement);
        // The retry repeats for as long as loads get nothing. With the default 10 s, a load that
        // comes back empty at 12 s is requested again at 22 s.
        sim_.after(sim_.owner.settings().retrySeconds, [this, placement] { load(placement); });
      }
    });
  }

  bool initialized_ = false;
  std::string gameId_;
  bool testMode_ = false;

 private:
  Impl& sim_;
  std::map<std::string, LoadState> placements_;
};

// The clients receive a reference to an Impl still under construction; their constructors only
// store it.
AdSimulator::Impl::Impl(Engine& e, AdSimulator& o)
    : engine(e), owner(o), mobile(std::make_unique<MobileClient>(*this)), video(std::make_unique<VideoClient>(*this)) {}

// Defined here because the unique_ptr members need the complete client classes to destroy them.
AdSimulator::Impl::~Impl() = default;

// ---- shows --------------------------------------------------------------------------

void AdSimulator::Impl::queueShow(Show s) {
  const std::string unit = s.kind == ShowKind::Interstitial ? "interstitial"
                           : s.kind == ShowKind::Rewarded   ? "rewarded"
                                                            : s.placement;
  ++stats[unit].shows;
  note(unit + " show");
  // House ads take turns across all kinds of show: with three of them, successive shows get 0, 1,
  // 2, 0. An empty list leaves the counter alone.
  s.creative = owner.settings().houseAds.empty() ? 0 : nextCreative++ % owner.settings().houseAds.size();
  shows.push_back(std::move(s));
  // Only a show that finds the queue empty schedules its opening. Later ones are opened by
  // endFront() when the show before them ends.
  if (shows.size() == 1) after(0, [this] { openFront(); });
}

void AdSimulator::Impl::openFront() {
  // Two paths can reach the same show: if a closing handler queues one into the empty queue,
  // endFront() opens it directly and the zero-delay timer from queueShow() arrives afterwards. The
  // openedAt test makes that second call do nothing.
  if (shows.empty() || shows.front().openedAt >= 0) return;
  Show& s = shows.front();
  s.openedAt = engine.realtime();
  const AdSettings& cfg = owner.settings();
  const AdViewer viewer = owner.effectiveViewer();
  // A failing video ends before the overlay is built and before `opened` is counted, so the game
  // sees just the Failed result.
  if (s.kind == ShowKind::Video && s.failing) {
    endFront(ShowResult::Failed);
    return;
  }
  if (s.ad) {
    const std::string unit = s.kind == ShowKind::Interstitial ? "interstitial" : "rewarded";
    ++stats[unit].opened;
    note(unit + " opening");
    std::shared_ptr<AdObject> ad = s.ad;
    raise(ad->onAdOpening, *ad, {}, "opening");
  } else {
    ++stats[s.placement].opened;
    note("video opening " + s.placement);
  }
  buildOverlay(shows.front());
  // What the viewer does, and the video's own end.
  const double opened = engine.realtime();
  // Wraps a delayed action so that it acts only while the show opened at this time is still in
  // front. A video skipped after 5 s leaves its 15 s end timer behind, and without this test that
  // timer would end whichever show came next.
  auto ifStill = [this, opened](std::function<void()> fn) {
    return [this, opened, fn] {
      if (!shows.empty() && shows.front().openedAt == opened) fn();
    };
  };
  if (s.kind == ShowKind::Interstitial) {
    // A Player viewer gets no timer, so the interstitial stays until the close button or the back
    // key is pressed.
    if (viewer != AdViewer::Player) after(cfg.closeButtonSeconds, ifStill([this] { pressClose(); }));
  } else {
    if (viewer == AdViewer::Skip) after(cfg.skipButtonSeconds, ifStill([this] { pressSkip(); }));
    // Set for every viewer: a video or rewarded ad ends by itself as Finished unless a skip comes
    // first.
    after(cfg.videoSeconds, ifStill([this] { endFront(ShowResult::Finished); }));
  }
  updateOverlay();
}

void AdSimulator::Impl::pressClose() {
  if (shows.empty() || shows.front().openedAt < 0) return;
  if (shows.front().kind != ShowKind::Interstitial) return;
  // The small tolerance absorbs rounding in the clock. An ad opened at 12 s with a 3 s delay may
  // be closed at 15 s even if the subtraction gives 2.9999999999.
  if (elapsed() + 1e-9 < owner.settings().closeButtonSeconds) return;
  endFront(ShowResult::Finished);
}

// Skipping a rewarded ad ends it as Skipped, so endFront() raises the closed event without the
// reward.
void AdSimulator::Impl::pressSkip() {
  if (!isVideoLike() || shows.front().openedAt < 0) return;
  if (elapsed() + 1e-9 < owner.settings().skipButtonSeconds) return;
  endFront(ShowResult::Skipped);
}

// Ends the front show, reports its result and opens the next one. Counters and history are written
// before the matching handler runs, so a handler reads up-to-date numbers.
void AdSimulator::Impl::endFront(ShowResult result) {
  if (shows.empty()) return;
  // The entry leaves the queue before any handler runs, so handlers see the ad as gone and may
  // queue new shows. The local copy keeps the ad object alive until its last event has been
  // raised.
  Show s = std::move(shows.front());
  shows.pop_front();
  if (overlay) engine.destroy(*overlay);
  overlay.reset();
  if (s.ad) {
    const std::string unit = s.kind == ShowKind::Interstitial ? "interstitial" : "rewarded";
    // The reward is raised before the closed event, so a game that resumes on closing already has
    // it.
    if (s.kind == ShowKind::Rewarded && result == ShowResult::Finished) {
      ++stats[unit].rewarded;
      note("rewarded reward");
      auto* r = static_cast<RewardedAd*>(s.ad.get());
      raise(r->onUserEarnedReward, *r, AdEventArgs{{}, "coins", 1}, "earned-reward");
    }
    ++stats[unit].closed;
    note(unit + " closed");
    raise(s.ad->onAdClosed, *s.ad, {}, "closed");
  } else {
    AdUnitStats& st = stats[s.placement];
    if (result == ShowResult::Finished) ++st.finished;
    else if (result == ShowResult::Skipped) ++st.skipped;
    else ++st.failed;
    // A failed video never opened, so it does not count as closed.
    if (result != ShowResult::Failed) ++st.closed;
    note("video result " + s.placement + " " + showResultName(result));
    if (s.options.resultCallback) {
      try {
        s.options.resultCallback(result);
      } catch (const std::exception& e) {
        engine.log().error(std::string("ads: the video result handler failed: ") + e.what());
      }
    }
    // Requested after the callback, so a result handler that asks isReady() for this placement
    // still gets false.
    video->load(s.placement);
  }
  // The next show opens in the same call, without waiting a frame.
  if (!shows.empty()) openFront();
}

void AdSimulator::Impl::runTimers() {
  // Timers that come due while these run (a zero delay included) wait for the
  // next frame, so every event is raised at a frame's end.
  const double now = engine.realtime();
  // Due timers are moved out before any of them runs, because their callbacks add to `timers` and
  // could reallocate it during the loop.
  std::vector<Timer> due;
  for (std::size_t i = 0; i < timers.size();) {
    if (timers[i].due <= now + 1e-9) {
      due.push_back(std::move(timers[i]));
      // Fills the gap with the last timer and leaves `i` where it is, so the moved timer is
      // examined too. This loses the order, which the sort below restores.
      timers[i] = std::move(timers.back());
      timers.pop_back();
    } else {
      ++i;
    }
  }
  // Runs by due time, then by request order. After a long frame, timers due at 4.1 s and 4.3 s
  // still run in that order.
  std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  for (Timer& t : due) {
    // Caught per timer, so one failing callback does not drop the others, which are already out of
    // `timers`.
    try {
      t.fn();
    } catch (const std::exception& e) {
      engine.log().error(std::string("ads: ") + e.what());
    }
  }
}

// ---- what the UI shows ----------------------------------------------------------------

void AdSimulator::Impl::buildOverlay(const Show& s) {
  if (overlay) engine.destroy(*overlay);
  SceneObject& root = canvasRoot(engine, "AdOverlay", kOverlaySortOrder);
  root.addComponent<AdOverlayControls>();

  SceneObject& backdrop = uiChild(engine, root, "Backdrop", fullScreen());
  backdrop.addComponent<Image>().color = Vec4{0.05f, 0.07f, 0.1f, 1.0f};

  const AdSettings& cfg = owner.settings();
  HouseAd ad{"Quillmoor", "Drive on!", ""};
  // The index is reduced again because the list could have a different length now than when the
  // show was queued.
  if (!cfg.houseAds.empty()) ad = cfg.houseAds[s.creative % cfg.houseAds.size()];
  SceneObject& picture = uiChild(engine, root, "Picture", {{0.5f, 0.5f}, {0.5f, 0.5f}, {-400, -260}, {400, 140}});
  Image& pic = picture.addComponent<Image>();
  pic.sprite = ad.picture;
  pic.preserveAspect = true;
  // Without a picture, the image area becomes a plain coloured panel.
  if (ad.picture.empty()) pic.color = Vec4{0.2f, 0.35f, 0.5f, 1.0f};
  label(engine, root, "Title", {{0.5f, 0.5f}, {0.5f, 0.5f}, {-400, 150}, {400, 200}}, ad.title, 40, true);
  label(engine, root, "Body", {{0.5f, 0.5f}, {0.5f, 0.5f}, {-400, 200}, {400, 250}}, ad.text, 26);
  const char* kind = s.kind == ShowKind::Interstitial ? "Advertisement"
                     : s.kind == ShowKind::Rewarded   ? "Rewarded advertisement"
                                                      : "Video advertisement";
  label(engine, root, "Kind", {{0, 0}, {0, 0}, {20, 10}, {420, 50}}, kind, 22);
  label(engine, root, "Countdown", {{1, 0}, {1, 0}, {-420, 10}, {-140, 50}}, "", 22);

  // Builds a button whose click runs an operation of the AdOverlayControls component on the
  // overlay's root, so `op` must be an operation name that component knows.
  auto button = [&](const std::string& name, const std::string& text, const std::string& op, const Rect& rect) {
    SceneObject& b = uiChild(engine, root, name, rect);
    b.addComponent<Image>().color = Vec4{0.9f, 0.9f, 0.9f, 0.9f};
    Button& button = b.addComponent<Button>();
    Binding bind;
    bind.target = Ref<SceneObject>(root);
    bind.component = std::string(AdOverlayControls::kTypeName);
    bind.operation = op;
    button.onClick.push_back(std::move(bind));
    label(engine, b, "Label", fullScreen(), text, 24, true).color = Vec4{0.1f, 0.1f, 0.1f, 1.0f};
    // Hidden at first; updateOverlay() reveals the button once its delay has passed.
    b.setShown(false);
  };
  button("Close", "X", "Close", {{1, 0}, {1, 0}, {-70, 10}, {-10, 70}});
  button("Skip", "Skip", "Skip", {{1, 1}, {1, 1}, {-220, -90}, {-20, -30}});
  overlay = Ref<SceneObject>(root);
}

// Runs at opening and at every endFrame(). It looks children up by the names buildOverlay() gave
// them, so a renamed child would silently stop updating.
void AdSimulator::Impl::updateOverlay() {
  if (!overlay || shows.empty()) return;
  const AdSettings& cfg = owner.settings();
  const double t = elapsed();
  const bool video = isVideoLike();
  const bool closeNow = !video && t + 1e-9 >= cfg.closeButtonSeconds;
  const bool skipNow = video && t + 1e-9 >= cfg.skipButtonSeconds;
  // Touches the object only when its state differs, so a steady overlay causes no repeated
  // changes.
  if (SceneObject* c = overlay->findChild("Close"); c && c->shownSelf() != closeNow) c->setShown(closeNow);
  if (SceneObject* c = overlay->findChild("Skip"); c && c->shownSelf() != skipNow) c->setShown(skipNow);
  std::string text;
  if (!video && !closeNow) {
    // Rounds up, so the count does not reach 0 early: with a 3 s delay, 0.4 s in shows 3 and 2.5 s
    // in shows 1. The text becomes empty once the ad can be closed.
    text = "Close in " + std::to_string(static_cast<int>(std::ceil(cfg.closeButtonSeconds - t)));
  } else if (video) {
    // Clamped at 0 for a frame that lands past the end. At 6.2 s of a 15 s video, 8.8 rounds up to
    // "Skip or watch: 9 s left" with the default skip delay.
    const int left = static_cast<int>(std::ceil(std::max(0.0, cfg.videoSeconds - t)));
    text = (skipNow ? "Skip or watch: " : "Video: ") + std::to_string(left) + " s left";
  }
  if (SceneObject* c = overlay->findChild("Countdown"))
    if (Text* l = c->getComponent<Text>(); l && l->text != text) l->text = text;
}

void AdSimulator::Impl::updateBanner() {
  std::shared_ptr<BannerView> top;
  for (auto it = banners.begin(); it != banners.end();) {
    if (auto b = it->lock()) {
      // No break here: later entries overwrite earlier ones, and the loop must reach the end to
      // clear out expired banners.
      if (b->visible()) top = b;
      ++it;
    } else {
      it = banners.erase(it);
    }
  }
  const std::string where = top ? adPositionName(top->position()) : "none";
  // Only a change of position name rebuilds the strip. Replacing one visible banner by another at
  // the same position keeps the existing objects.
  if (where == bannerShownAt) return;
  bannerShownAt = where;
  if (bannerStrip) engine.destroy(*bannerStrip);
  bannerStrip.reset();
  if (!top) return;
  SceneObject& root = canvasRoot(engine, "AdBanner", kBannerSortOrder);
  // The standard banner, 468 x 60 reference pixels, at the top centre or the
  // top-right corner.
  const bool right = top->position() == AdPosition::TopRight;
  const Rect rect = right ? Rect{{1, 0}, {1, 0}, {-468, 0}, {0, 60}} : Rect{{0.5f, 0}, {0.5f, 0}, {-234, 0}, {234, 60}};
  SceneObject& strip = uiChild(engine, root, "Strip", rect);
  strip.addComponent<Image>().color = Vec4{0.95f, 0.8f, 0.2f, 1.0f};
  label(engine, strip, "Label", fullScreen(), "Ad  \u00b7  Quillmoor trucks: drive, collect, deliver", 18, true).color =
      Vec4{0.15f, 0.12f, 0.05f, 1.0f};
  bannerStrip = Ref<SceneObject>(root);
}

// ---- the system ---------------------------------------------------------------------

std::filesystem::path AdSimulator::settingsFile(const Engine& engine) {
  const std::filesystem::path own = engine.dataDirectory() / "ads.json";
  std::error_code ec;
  // An empty data directory is tested because the path would then be a bare "ads.json", looked up
  // in the working directory.
  if (!engine.dataDirectory().empty() && std::filesystem::exists(own, ec)) return own;
  // Returned whether or not the file exists; the constructor makes that check.
  return engine.config().contentDir / "ads.json";
}

AdSimulator::AdSimulator(Engine& engine) : impl_(std::make_unique<Impl>(engine, *this)) {
  // Set before the settings are read, because the early returns below must still leave the
  // simulator active.
  gActive = this;
  const std::filesystem::path file = settingsFile(engine);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  // Read without blocking and only from a regular file: a pipe in the file's place
  // would wait for a writer forever, and every start reads this file.
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readWholeFile(file);
  } catch (const std::exception& e) {
    engine.log().warning("ads: " + std::string(e.what()) + "; using the default ad settings");
    return;
  }
  try {
    settings_.read(Value::parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  } catch (const DataError& e) {
    settings_ = AdSettings{};
    engine.log().warning("ads: " + file.string() + ": " + e.what() + "; using the default ad settings");
  }
}

AdSimulator::~AdSimulator() {
  // A newer simulator may have taken over, and its registration must survive the end of this one.
  if (gActive == this) gActive = nullptr;
}

AdSimulator* AdSimulator::active() { return gActive; }

// Turns Auto into a concrete viewer, so openFront() does not have to handle it.
AdViewer AdSimulator::effectiveViewer() const {
  if (settings_.viewer != AdViewer::Auto) return settings_.viewer;
  return interactive_ ? AdViewer::Player : AdViewer::Watch;
}

MobileAdsClient& AdSimulator::mobileAds() { return *impl_->mobile; }
VideoAdsClient& AdSimulator::videoAds() { return *impl_->video; }

// A show that is queued but not yet opened still gives "none". A video is reported by its
// placement name.
std::string AdSimulator::showing() const {
  if (impl_->shows.empty() || impl_->shows.front().openedAt < 0) return "none";
  const Impl::Show& s = impl_->shows.front();
  if (s.kind == Impl::ShowKind::Interstitial) return "interstitial";
  if (s.kind == Impl::ShowKind::Rewarded) return "rewarded";
  return s.placement;
}

// Leaves out the front show, opened or not: three entries give 2.
std::size_t AdSimulator::queuedShows() const { return impl_->shows.empty() ? 0 : impl_->shows.size() - 1; }

// Uses the same conditions as Impl::pressClose(), so true means a press would close the ad now.
// Keep the two in step.
bool AdSimulator::closeAvailable() const {
  return !impl_->shows.empty() && impl_->shows.front().openedAt >= 0 && !impl_->isVideoLike() &&
         impl_->elapsed() + 1e-9 >= settings_.closeButtonSeconds;
}

bool AdSimulator::skipAvailable() const {
  return impl_->isVideoLike() && impl_->shows.front().openedAt >= 0 &&
         impl_->elapsed() + 1e-9 >= settings_.skipButtonSeconds;
}

void AdSimulator::pressClose() { impl_->pressClose(); }
void AdSimulator::pressSkip() { impl_->pressSkip(); }

bool AdSimulator::bannerVisible() const {
  for (const auto& w : impl_->banners)
    if (auto b = w.lock(); b && b->visible()) return true;
  return false;
}

std::string AdSimulator::bannerPosition() const {
  std::string where = "none";
  for (const auto& w : impl_->banners)
    if (auto b = w.lock(); b && b->visible()) where = adPositionName(b->position());
  return where;
}

const AdUnitStats& AdSimulator::stats(const std::string& unit) const {
  // A shared all-default entry, so reading an unknown unit neither fails nor adds it to the map.
  static const AdUnitStats kNone;
  auto it = impl_->stats.find(unit);
  return it == impl_->stats.end() ? kNone : it->second;
}

bool AdSimulator::videoInitialized() const { return impl_->video->initialized_; }
const std::string& AdSimulator::videoGameId() const { return impl_->video->gameId_; }
bool AdSimulator::videoTestMode() const { return impl_->video->testMode_; }

void AdSimulator::beginFrame() {
  Input& in = impl_->engine.input();
  if (showing() == "none" || !in.wentDown(Key::Escape)) return;
  // The key is consumed even when the ad cannot be closed yet, or is a video, so the game
  // underneath does not react to it while an ad covers the screen.
  in.consume(Key::Escape);
  if (closeAvailable()) {
    impl_->note("back key closes the ad");
    pressClose();
  }
}

void AdSimulator::endFrame() {
  // Timers go first because they open and end shows and complete banner loads; the two updates
  // then display the result in the same frame.
  impl_->runTimers();
  impl_->updateOverlay();
  impl_->updateBanner();
}

// ---- the console's "Ads" class ----------------------------------------------------------

void registerAdStatics() {
  StaticBuilder b = Registry::global().addStatic("Ads");
  // Builds a setter that throws, so an assignment to one of these properties gives the console
  // user an error naming it.
  auto readOnly = [](const std::string& name) {
    return [name](const Value&, BindContext&) { throw DataError("Ads." + name + " can only be read"); };
  };
  // Looks the simulator up at each access, so the properties can be registered before an engine
  // exists and follow a later one.
  auto sim = []() -> AdSimulator& {
    AdSimulator* s = AdSimulator::active();
    if (!s) throw DataError("there is no engine with ads");
    return *s;
  };
  using Counter = int AdUnitStats::*;
  const std::pair<const char*, Counter> counters[] = {
      {"Requests", &AdUnitStats::requests}, {"Filled", &AdUnitStats::filled},     {"NoFill", &AdUnitStats::noFill},
      {"Shows", &AdUnitStats::shows},       {"Opened", &AdUnitStats::opened},     {"Closed", &AdUnitStats::closed},
      {"Rewarded", &AdUnitStats::rewarded}, {"Finished", &AdUnitStats::finished}, {"Skipped", &AdUnitStats::skipped},
      {"Failed", &AdUnitStats::failed}};
  // Five units with ten counters each make 50 properties, such as "bannerNoFill" or
  // "rewardedVideoShows". A unit that has had no activity reads as the default counters.
  for (const char* unit : {"banner", "interstitial", "rewarded", "video", "rewardedVideo"}) {
    for (const auto& [suffix, member] : counters) {
      const std::string name = std::string(unit) + suffix;
      b.property(
          name, [unit = std::string(unit), member, sim]() { return Value(sim().stats(unit).*member); }, readOnly(name));
    }
  }
  b.property("showing", [sim]() { return Value(sim().showing()); }, readOnly("showing"));
  b.property("queued", [sim]() { return Value(static_cast<std::int64_t>(sim().queuedShows())); }, readOnly("queued"));
  b.property("closeAvailable", [sim]() { return Value(sim().closeAvailable()); }, readOnly("closeAvailable"));
  b.property("skipAvailable", [sim]() { return Value(sim().skipAvailable()); }, readOnly("skipAvailable"));
  b.property("bannerVisible", [sim]() { return Value(sim().bannerVisible()); }, readOnly("bannerVisible"));
  b.property("bannerPosition", [sim]() { return Value(sim().bannerPosition()); }, readOnly("bannerPosition"));
  b.property("videoInitialized", [sim]() { return Value(sim().videoInitialized()); }, readOnly("videoInitialized"));
  b.property("history", [sim]() {
    Value a = Value::array();
    for (const std::string& h : sim().history()) a.push(Value(h));
    return a;
  }, readOnly("history"));
  // One value stands for all formats: reading returns the interstitial's rate, which may differ
  // from the others if the settings file gave them separate ones.
  b.property(
      "fill", [sim]() { return Value(sim().settings().interstitial.fill); },
      [sim](const Value& v, BindContext&) {
        const double d = v.asDouble();
        // Written as a negated range test so that NaN is rejected too; `d < 0 || d > 1` would let
        // it through.
        if (!(d >= 0 && d <= 1)) throw DataError("Ads.fill is a chance from 0 to 1");
        sim().settings().setFillForAll(d);
      });
  // Setting goes through the command-line option, so both share one parser and its checks. Reading
  // gives the upper end of the interstitial's range.
  b.property(
      "loadSeconds", [sim]() { return Value(sim().settings().interstitial.maxLoadSeconds); },
      [sim](const Value& v, BindContext&) {
        const std::string err = sim().settings().applyOption("load=" + Value(v.asDouble()).toJson());
        if (!err.empty()) throw DataError(err);
      });
  // Reads the configured viewer, not the one effectiveViewer() resolves it to.
  b.property(
      "viewer", [sim]() { return Value(adViewerName(sim().settings().viewer)); },
      [sim](const Value& v, BindContext&) {
        const std::string err = sim().settings().applyOption("viewer=" + v.asString());
        if (!err.empty()) throw DataError(err);
      });
}

}  // namespace qm
