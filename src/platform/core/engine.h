#pragma once
// The engine: the running scene and the objects that survive scene loads, the
// frame loop with its fixed physics step, the game and real-time clocks, scheduled
// calls and routines, scene loading, and the services components call (random
// numbers, input, log, device).
//
// One frame (Engine::frame), in this order:
//   1. clocks advance (game time by the frame's duration x time scale)
//   2. pending onStart calls
//   3. physics steps: as many 0.02 s steps as the game time allows; each calls
//      onFixedUpdate, then every system's fixedStep (physics and its trigger and
//      collision events), then pending onStart calls of objects made in the step
//   4. onUpdate
//   5. scheduled calls that are due
//   6. routines whose wait is over
//   7. onLateUpdate
//   8. end of frame: systems' endFrame, destruction of objects marked for it,
//      a pending scene change, input edges cleared
// Within a phase, components are called in the order they became active.

#include "platform/core/component.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/value.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace qm {

struct EngineConfig {
  std::filesystem::path contentDir = "data";  // scenes/ and templates/
  std::filesystem::path dataDir;               // persistent data directory
  std::uint64_t seed = 1;
  // Headless runs wait for a background scene load at the end of the frame after
  // the request, so they repeat exactly; interactive runs take it when ready.
  bool deterministicLoads = true;
  bool launchBrowser = false;  // open http(s) addresses in the system browser
};

struct Clock {
  double time = 0;               // game seconds since start (fixed-step time inside a step)
  double deltaTime = 0;          // game seconds of this frame
  double fixedDeltaTime = 0.02;  // game seconds of one physics step
  double realtime = 0;           // real seconds since start
  double unscaledDeltaTime = 0;  // real seconds of this frame
  double timeScale = 1;
  double maximumDeltaTime = 1.0 / 3.0;  // longest frame the game clock follows
  // Most physics steps one frame runs: the game clock advances at most this many
  // steps' worth per frame, whatever the time scale.
  int maximumStepsPerFrame = 2000;
  std::uint64_t frameCount = 0;
};

// Where the wall-clock time of the last frame went, in seconds. The engine's frame
// measures its own two parts; a loop that draws (the window's) adds the other two.
// A handful of clock reads a frame, so it is always on.
struct FrameCost {
  double logic = 0;    // Engine::frame apart from its physics steps
  double physics = 0;  // the physics steps: fixed updates, the systems' steps, their starts
  double draw = 0;     // building and submitting the frame's drawing
  double present = 0;  // handing the frame to the screen (swapping the buffers)
};

// Watches the frame loop from outside (the replay recorder and player): told when
// a frame starts, with its real seconds, before anything of it runs, and after
// each physics step (its systems and the starts it caused).
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void frameStarting(double /*realSeconds*/) {}
  virtual void stepDone() {}
};

// The clocks with the engine's own accumulators: what a replay restores to start
// where a recording started.
struct ClockState {
  Clock clock;
  double gameTime = 0;
  double fixedTime = 0;
  double fixedAccumulator = 0;
};

// Device-level services the game calls; all of them are recorded for tests.
struct Device {
  std::vector<std::string> openedUrls;
  int vibrations = 0;
  // Game controller rumble asked for since the window last passed it on: the
  // strongest strength (0..1) and the longest time (s).
  float rumbleStrength = 0;
  float rumbleSeconds = 0;
  bool quitRequested = false;
  float masterVolume = 1.0f;
  int qualityLevel = 2;
  std::vector<std::string> qualityNames = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
};

// A subsystem stepped by the engine (physics, audio, renderer).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // At the start of a frame, before any component runs, with the frame's input.
  virtual void beginFrame() {}
  virtual void fixedStep(double /*dt*/) {}
  virtual void endFrame() {}
  // Before the objects of a scene are discarded by a scene change.
  virtual void sceneUnloading() {}
  // The component became inactive or is going away; drop anything held for it.
  virtual void componentInactive(Component& /*c*/) {}
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineConfig& config() const { return config_; }

  // --- clocks ------------------------------------------------------------------------
  const Clock& clock() const { return clock_; }
  double time() const { return clock_.time; }
  double realtime() const { return clock_.realtime; }
  // The game clock's speed, from 0 (stopped) to kMostTimeScale. A scale that is not
  // a number or is negative stops the clock; one above the most is capped, with a
  // warning.
  void setTimeScale(double scale);
  static constexpr double kMostTimeScale = 100;
  double timeScale() const { return clock_.timeScale; }
  ClockState clockState() const { return {clock_, gameTime_, fixedTime_, fixedAccumulator_}; }
  void restoreClock(const ClockState& s) {
    clock_ = s.clock;
    gameTime_ = s.gameTime;
    fixedTime_ = s.fixedTime;
    fixedAccumulator_ = s.fixedAccumulator;
  }

  // One observer of the frame loop at a time; nullptr removes it.
  void setFrameObserver(FrameObserver* observer) { observer_ = observer; }
  FrameObserver* frameObserver() const { return observer_; }

  // --- services ----------------------------------------------------------------------
  Random& random() { return random_; }
  Input& input() { return input_; }
  Log& log() { return log_; }
  Device& device() { return device_; }
  // Records the address; launches the browser (a spawned process with an argument
  // list, never a shell) only for http and https addresses when enabled.
  void openUrl(const std::string& url);
  void vibrate() { ++device_.vibrations; }
  // Shakes the player's game controllers (where they can) at `strength` 0..1.
  void rumble(float strength, float seconds) {
    device_.rumbleStrength = std::max(device_.rumbleStrength, std::clamp(strength, 0.0f, 1.0f));
    device_.rumbleSeconds = std::max(device_.rumbleSeconds, std::clamp(seconds, 0.0f, 2.0f));
  }
  void quit() { device_.quitRequested = true; }
  // Screen capture: writes a PNG of the next rendered frame at `superSize` times the
  // window's size. The renderer installs the handler; without one (headless runs)
  // the request is logged at information level and nothing is written. Returns
  // whether the capture was accepted.
  using ScreenCaptureHandler = std::function<bool(const std::filesystem::path& file, int superSize)>;
  void setScreenCaptureHandler(ScreenCaptureHandler handler) { captureHandler_ = std::move(handler); }
  bool captureScreenshot(const std::filesystem::path& file, int superSize = 1);
  // The system clipboard: the window installs the handler; without one (headless
  // runs) the request is logged at information level and the text goes nowhere.
  // Returns whether the text was placed.
  using ClipboardHandler = std::function<bool(const std::string& text)>;
  void setClipboardHandler(ClipboardHandler handler) { clipboardHandler_ = std::move(handler); }
  bool setClipboardText(const std::string& text);
  const std::filesystem::path& dataDirectory() const { return config_.dataDir; }

  // --- the frame ---------------------------------------------------------------------
  // Runs one frame of `realSeconds` (see the order above).
  void frame(double realSeconds);
  bool inFrame() const { return inFrame_; }
  // The last frame's cost; the drawing loop fills in `draw` and `present`.
  const FrameCost& frameCost() const { return frameCost_; }
  FrameCost& frameCost() { return frameCost_; }

  // --- objects -----------------------------------------------------------------------
  // A new empty object, shown, as a root of the scene or a child of `parent`.
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  // A deep copy of `original` (a template asset or any object): children and
  // components with their configuration; references into the original point into
  // the copy. Placed under `parent` (a scene root when null), at the original's
  // local transform unless a world position and rotation are given.
  SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);
  SceneObject& instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                           SceneObject* parent = nullptr);
  // Marks the object (and its children) for destruction at the end of the frame.
  void destroy(SceneObject& obj);
  // Goes up each time objects are freed (destroyed ones at the end of a frame, the
  // old scene's on a scene change), for those that keep pointers to objects.
  std::uint64_t objectsFreed() const { return objectsFreed_; }
  // Keeps a root object (and its children) alive across scene loads.
  void keepAcrossLoads(SceneObject& obj);
  const std::vector<Owned<SceneObject>>& roots() const { return roots_; }

  // Look-ups over the scene and the kept objects.
  SceneObject* find(std::string_view path) const;  // "Root/Child", shown or hidden
  SceneObject* findNamed(std::string_view name) const;  // first shown object of that name, any depth
  SceneObject* findWithTag(std::string_view tag) const;  // first shown object
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;  // shown ones
  template <class T>
  T* findObjectOfType(bool includeHidden = false) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeHidden = false) const;

  // --- templates ---------------------------------------------------------------------
  // The template asset of that name (data/templates/NAME.json), loaded once.
  // Throws DataError naming the file and place on bad data.
  const SceneObject& templateAsset(std::string_view name);

  // --- scenes ------------------------------------------------------------------------
  const std::string& sceneName() const { return sceneName_; }
  // Replaces the scene at the end of the current frame (at once between frames).
  // Errors are logged and the current scene stays.
  void loadScene(std::string name);
  // Reads the scene while the current one keeps running; it replaces the current
  // scene at the end of the frame after the request, or later if not yet read.
  void loadSceneInBackground(std::string name);
  bool sceneLoadPending() const;
  // Between frames: loads a scene now and returns the error text, empty on success.
  std::string loadSceneNow(const std::string& name);
  // Builds the objects of a scene document that is already in memory.
  std::string loadSceneFromValue(const std::string& name, const Value& document);
  // Path of a scene's file; throws DataError for a name that is not a plain name.
  std::filesystem::path scenePath(std::string_view name) const;
  std::filesystem::path templatePath(std::string_view name) const;

  // --- scheduled calls and routines ------------------------------------------------
  void schedule(Component& owner, double delay, Callback fn, std::string label);
  void cancelScheduled(const Component& owner, std::string_view label);
  bool isScheduled(const Component& owner, std::string_view label) const;
  std::size_t scheduledCount() const;
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);
  std::size_t routineCount() const;

  // --- systems -----------------------------------------------------------------------
  void addSystem(EngineSystem* system);
  void removeSystem(EngineSystem* system);
  // The engine's own instance of a system type, made on first use with T(Engine&)
  // and stepped from then on; it outlives every object of the engine.
  template <class T>
  T& system();

  // Calls `fn` for a component hook; an exception is logged as an error of that
  // component instead of ending the frame.
  template <class F>
  void guarded(Component& c, std::string_view hook, F&& fn);

 private:
  friend class Component;
  friend class SceneObject;
  friend class SceneBuilder;

  ScreenCaptureHandler captureHandler_;
  ClipboardHandler clipboardHandler_;

  struct Scheduled {
    double due;
    std::uint64_t seq;
    Component* owner;
    LifeHandle ownerToken;
    Callback fn;
    std::string label;
    bool cancelled = false;
  };
  struct RunningRoutine {
    Component* owner = nullptr;
    Routine::Handle handle;
    double deadline = 0;
    std::uint64_t suspendedFrame = 0;
    bool running = false;        // inside resume() right now
    bool stopRequested = false;  // stopped while running
    bool finished = false;
  };
  struct HookList {
    std::vector<Component*> items;
    std::size_t holes = 0;
  };

  void refreshActive(SceneObject& obj);
  void activateComponent(Component& c);
  void deactivateComponent(Component& c);
  void queueStart(Component& c);
  void flushStarts();
  void addToLists(Component& c);
  void removeFromLists(Component& c);
  void compactLists();
  void runHook(HookList& list, int slot, unsigned bit, float dt);
  void runScheduled();
  void runRoutines();
  void resumeRoutine(RunningRoutine& r);
  void finishRoutine(RunningRoutine& r);
  void endOfFrame();
  void destroyNow(SceneObject& obj);
  void destroyComponents(SceneObject& obj);
  void attachToScene(std::unique_ptr<SceneObject> obj, SceneObject* parent);
  void replaceScene(const std::string& name, std::vector<std::unique_ptr<SceneObject>> roots);
  std::string buildAndReplace(const std::string& name, const Value& document, const std::string& fileLabel);
  // findObjectsOfType answers from the last walk of the tree for that type until the
  // tree changes: an object comes, goes or moves, or a component is added (each calls
  // treeChanged()), or, for the shown objects' list, an object is shown or hidden
  // (shownChanged(); an object entering or leaving the scene counts as both).
  struct FoundOfType {
    std::type_index type;
    bool includeHidden;
    std::uint64_t version;
    std::vector<void*> found;
  };
  void componentAdded(Component& c);
  void treeChanged() { ++treeVersion_; }
  void shownChanged() { ++shownVersion_; }
  FoundOfType& foundEntry(std::type_index type, bool includeHidden) const;
  template <class T>
  const std::vector<void*>& foundOfType(bool includeHidden) const;

  EngineConfig config_;
  Clock clock_;
  Random random_;
  Input input_;
  Log log_;
  Device device_;

  std::vector<Owned<SceneObject>> roots_;
  std::string sceneName_;
  std::uint64_t sceneChanges_ = 0;  // scenes put in place so far
  std::vector<std::unique_ptr<SceneObject>> templates_;
  std::vector<std::string> templatesLoading_;

  HookList fixedList_, updateList_, lateList_;
  std::vector<Ref<Component>> startQueue_;
  std::vector<Scheduled> scheduled_;  // a min-heap on (due, seq)
  std::uint64_t scheduleSeq_ = 0;
  std::vector<std::unique_ptr<RunningRoutine>> routines_;
  std::vector<std::unique_ptr<RunningRoutine>> routinesStarted_;  // started during the routine phase
  bool inRoutinePhase_ = false;
  bool routinesDirty_ = false;
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::uint64_t objectsFreed_ = 0;
  std::uint64_t treeVersion_ = 1;   // objects came, went or moved, or components were added
  std::uint64_t shownVersion_ = 0;  // objects were shown or hidden
  mutable std::vector<FoundOfType> foundOfType_;
  std::vector<EngineSystem*> systems_;
  std::vector<std::pair<std::type_index, std::unique_ptr<EngineSystem>>> ownedSystems_;

  std::optional<std::string> pendingScene_;
  // The scene being read on a worker thread (engine.cpp).
  struct BackgroundLoad;
  std::unique_ptr<BackgroundLoad> background_;
  std::string backgroundName_;
  std::uint64_t backgroundRequestFrame_ = 0;

  FrameObserver* observer_ = nullptr;
  double gameTime_ = 0;
  double fixedTime_ = 0;
  double fixedAccumulator_ = 0;
  bool inFrame_ = false;
  FrameCost frameCost_;
};

// ---- template definitions -----------------------------------------------------------

template <class T>
const std::vector<void*>& Engine::foundOfType(bool includeHidden) const {
  FoundOfType& f = foundEntry(std::type_index(typeid(T)), includeHidden);
  // A list that holds hidden objects too stays right while objects are only shown or hidden.
  const std::uint64_t version = includeHidden ? treeVersion_ : treeVersion_ + shownVersion_;
  if (f.version != version) {
    std::vector<T*> walk;
    for (const auto& r : roots_) r->appendComponentsInChildren(walk, includeHidden);
    f.found.assign(walk.begin(), walk.end());
    f.version = version;
  }
  return f.found;
}

template <class T>
T* Engine::findObjectOfType(bool includeHidden) const {
  const std::vector<void*>& found = foundOfType<T>(includeHidden);
  return found.empty() ? nullptr : static_cast<T*>(found.front());
}

template <class T>
std::vector<T*> Engine::findObjectsOfType(bool includeHidden) const {
  const std::vector<void*>& found = foundOfType<T>(includeHidden);
  std::vector<T*> out;
  out.reserve(found.size());
  for (void* t : found) out.push_back(static_cast<T*>(t));
  return out;
}

std::string describeComponent(const Component& c);

template <class T>
T& Engine::system() {
  for (auto& [type, sys] : ownedSystems_) {
    if (type == std::type_index(typeid(T))) return static_cast<T&>(*sys);
  }
  auto made = std::make_unique<T>(*this);
  T& ref = *made;
  ownedSystems_.emplace_back(std::type_index(typeid(T)), std::move(made));
  addSystem(&ref);
  return ref;
}

template <class F>
void Engine::guarded(Component& c, std::string_view hook, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    log_.error(describeComponent(c) + " failed in " + std::string(hook) + ": " + e.what());
  }
}

}  // namespace qm
