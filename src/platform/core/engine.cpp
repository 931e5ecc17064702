/*
 * Runs the game: owns the scene's object tree and advances clocks, components, scheduled calls and
 * coroutines one frame at a time. frame() flushes pending starts, runs the fixed steps that fit,
 * then onUpdate, scheduled calls, routines and onLateUpdate; endOfFrame() then destroys queued
 * objects and swaps scenes, so within a frame the tree loses objects only once those hooks are
 * done. Callbacks can change the tree and the lists while they are being walked, so loops go by
 * index, removals are marked first and tidied later, and state is checked again after callbacks.
 */
#include "platform/core/engine.h"

#include "platform/core/registry.h"
#include "platform/core/scene_builder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

extern char** environ;

namespace qm {

namespace {

// Slack for due times, since summed frame times drift: ten frames of 0.1 s add up to
// 0.9999999999999999, and a call due at 1.0 would otherwise wait one more frame.
constexpr double kTimeEpsilon = 1e-7;

// Orders the std heap functions, which keep the greatest element in front, so that the earliest
// call comes first. Equal times fall back to the sequence number: of two calls due at 2.0 with seq
// 5 and 7, 5 runs first.
bool heapLater(const auto& a, const auto& b) {
  if (a.due != b.due) return a.due > b.due;
  return a.seq > b.seq;
}

// Scene and template files nest objects two JSON levels per object level (the
// object and its "children" array), so they may nest deeper than other JSON.
constexpr std::size_t kMostSceneJsonDepth = 25000;

// The whole text of a scene or template file. Only regular files are read: the
// file is opened without blocking (a pipe in its place would wait forever) and
// checked before anything is read.
std::string readTextFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw DataError(path.string() + ": is a directory, not a file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw DataError(path.string() + ": cannot be read (missing or not accessible)");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw DataError(path.string() + ": cannot be read");
  if (S_ISDIR(st.st_mode)) throw DataError(path.string() + ": is a directory, not a file");
  if (!S_ISREG(st.st_mode)) throw DataError(path.string() + ": is not a regular file");
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    // st_size is only a first guess. A full buffer must grow before the next read, as a read of
    // zero bytes returns 0 and would pass for the end of the file. For a 10-byte file: 10 bytes
    // read, buffer grown to 4106, read returns 0, cut back to 10.
    if (got == text.size()) text.resize(text.size() + 4096);
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw DataError(path.string() + ": read failed");
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

Value parseFile(const std::filesystem::path& path) {
  const std::string text = readTextFile(path);
  try {
    return Value::parseJson(text, kMostSceneJsonDepth);
  } catch (const DataError& e) {
    throw PlacedDataError(path.string() + ": " + e.what());
  }
}

// Scene and template names are plain names: no directories, nothing hidden.
void checkAssetName(std::string_view kind, std::string_view name) {
  // The length 3 is given because the set contains a NUL, at which a plain C string would end.
  // Refusing a leading dot rules out ".." as well as hidden files.
  const bool bad = name.empty() || name.size() > 200 || name.front() == '.' ||
                   name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
  if (bad) throw DataError("'" + std::string(name) + "' is not a valid " + std::string(kind) + " name");
}

}  // namespace

std::string describeComponent(const Component& c) {
  return c.type().name + " on '" + c.object().path() + "'";
}

// The parse of a background scene load. The future is valid from the request until endOfFrame()
// takes its result with get(), and sceneLoadPending() reads just that.
struct Engine::BackgroundLoad {
  std::future<Value> document;
};

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), random_(config_.seed), background_(std::make_unique<BackgroundLoad>()) {}

bool Engine::sceneLoadPending() const { return pendingScene_.has_value() || background_->document.valid(); }

Engine::~Engine() {
  for (auto& r : routines_) {
    if (r->handle) r->handle.destroy();
  }
  for (auto& r : routinesStarted_) {
    if (r->handle) r->handle.destroy();
  }
  routines_.clear();
  routinesStarted_.clear();
  // Tear the scene down the way a scene change does, so components see onDisable
  // and onDestroy and can let go of what they registered.
  while (!roots_.empty()) destroyNow(*roots_.back());
  templates_.clear();
  // Owned systems go last: components may still talk to them while they are torn down.
  for (auto it = ownedSystems_.rbegin(); it != ownedSystems_.rend(); ++it) removeSystem(it->second.get());
  ownedSystems_.clear();
}

void Engine::setTimeScale(double scale) {
  // Infinity is greater than the limit and gets capped; NaN fails this comparison and becomes 0
  // below, as does a negative scale. At 0 game time stands still while real time goes on.
  if (scale > kMostTimeScale) {
    log_.warning("time scale " + std::to_string(scale) + " is capped at " + std::to_string(kMostTimeScale));
    scale = kMostTimeScale;
  }
  clock_.timeScale = std::isfinite(scale) && scale > 0 ? scale : 0.0;
}

bool Engine::captureScreenshot(const std::filesystem::path& file, int superSize) {
  if (superSize < 1) {
    log_.error("screen capture of " + file.string() + ": size multiple " + std::to_string(superSize) +
               " is not a positive whole number");
    return false;
  }
  if (!captureHandler_) {
    log_.info("screen capture asked (" + file.string() + ", " + std::to_string(superSize) +
              "x) but no renderer is running; nothing written");
    return false;
  }
  return captureHandler_(file, superSize);
}

bool Engine::setClipboardText(const std::string& text) {
  if (!clipboardHandler_) {
    log_.info("clipboard: no window is running; " + std::to_string(text.size()) + " bytes of text not placed");
    return false;
  }
  return clipboardHandler_(text);
}

void Engine::openUrl(const std::string& url) {
  device_.openedUrls.push_back(url);
  log_.info("open address " + url);
  const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  if (!config_.launchBrowser || !web) return;
  std::string program = "xdg-open";
  std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    log_.warning("could not start the system browser for " + url);
    return;
  }
  // Collects the child's exit status so that it does not stay behind as a zombie, without holding
  // up the frame. The thread takes only the pid, so it may outlive the engine.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

// ---- objects --------------------------------------------------------------------------

SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
  auto obj = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& ref = *obj;
  attachToScene(std::move(obj), parent);
  return ref;
}

SceneObject& Engine::instantiate(const SceneObject& original, SceneObject* parent) {
  auto copy = SceneBuilder::copyTree(*this, original);
  SceneObject& ref = *copy;
  attachToScene(std::move(copy), parent);
  return ref;
}

SceneObject& Engine::instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                                 SceneObject* parent) {
  auto copy = SceneBuilder::copyTree(*this, original);
  SceneObject& ref = *copy;
  // Place before attaching, so onCreate already sees the final transform.
  copy->parent_ = parent;
  // The copy gets the parent link early, without being in the parent's child list, so that
  // position and rotation are set with that parent in place. The link is taken off again before
  // attachToScene(), which checks the parent and links both ways.
  copy->transformChanged();
  copy->setPositionAndRotation(position, rotation);
  copy->parent_ = nullptr;
  copy->transformChanged();
  attachToScene(std::move(copy), parent);
  return ref;
}

void Engine::attachToScene(std::unique_ptr<SceneObject> obj, SceneObject* parent) {
  if (parent && !parent->inScene_) throw std::logic_error("parent '" + parent->path() + "' is not in the scene");
  SceneObject& ref = *obj;
  ref.parent_ = parent;
  ref.transformChanged();
  (parent ? parent->children_ : roots_).push_back(std::move(obj));
  std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
    o.inScene_ = true;
    for (auto& c : o.children_) mark(*c);
  };
  mark(ref);
  treeChanged();
  shownChanged();
  refreshActive(ref);
}

void Engine::destroy(SceneObject& obj) {
  // Only queues: the object stays in the scene until endOfFrame(), and a second request for it is
  // ignored, as is one for an object outside the scene, such as a template.
  if (obj.destroyQueued_ || !obj.inScene_) return;
  obj.destroyQueued_ = true;
  destroyQueue_.emplace_back(obj);
}

void Engine::keepAcrossLoads(SceneObject& obj) {
  SceneObject* root = &obj;
  while (root->parent_) root = root->parent_;
  if (root != &obj) log_.warning("'" + obj.path() + "' is not a root; its root '" + root->name() + "' is kept");
  root->persistent_ = true;
}

// For "A/B/C" the root must be named "A", and "B/C" is left to its findChild(). Roots may share a
// name: when the first "A" has no such child, the next one is tried.
SceneObject* Engine::find(std::string_view path) const {
  const std::size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->name() != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (SceneObject* o = r->findChild(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

namespace {
SceneObject* firstNamed(const SceneObject& o, std::string_view name) {
  if (!o.shown()) return nullptr;
  if (o.name() == name) return const_cast<SceneObject*>(&o);
  for (const auto& c : o.children()) {
    if (SceneObject* f = firstNamed(*c, name)) return f;
  }
  return nullptr;
}
SceneObject* firstWithTag(const SceneObject& o, std::string_view tag) {
  if (!o.shown()) return nullptr;
  if (o.tag() == tag) return const_cast<SceneObject*>(&o);
  for (const auto& c : o.children()) {
    if (SceneObject* f = firstWithTag(*c, tag)) return f;
  }
  return nullptr;
}
void allWithTag(const SceneObject& o, std::string_view tag, std::vector<SceneObject*>& out) {
  if (!o.shown()) return;
  if (o.tag() == tag) out.push_back(const_cast<SceneObject*>(&o));
  for (const auto& c : o.children()) allWithTag(*c, tag, out);
}
}  // namespace

SceneObject* Engine::findNamed(std::string_view name) const {
  for (const auto& r : roots_) {
    if (SceneObject* f = firstNamed(*r, name)) return f;
  }
  return nullptr;
}

SceneObject* Engine::findWithTag(std::string_view tag) const {
  for (const auto& r : roots_) {
    if (SceneObject* f = firstWithTag(*r, tag)) return f;
  }
  return nullptr;
}

std::vector<SceneObject*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (const auto& r : roots_) allWithTag(*r, tag, out);
  return out;
}

// ---- lifecycle ------------------------------------------------------------------------

void Engine::refreshActive(SceneObject& o) {
  // The parent's cached flag stands for all ancestors, so parents have to be refreshed before
  // children. When the result is unchanged, the subtree is left alone.
  const bool want = o.inScene_ && o.shownSelf_ && (!o.parent_ || o.parent_->activeInHierarchy_);
  if (want == o.activeInHierarchy_) return;
  o.activeInHierarchy_ = want;
  shownChanged();
  const Ref<SceneObject> self(o);
  if (want) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      if (!self || o.activeInHierarchy_ != want) return;  // a callback changed it
      Component& c = *o.components_[i];
      if (!c.created_) {
        c.created_ = true;
        guarded(c, "onCreate", [&] { c.onCreate(); });
        if (!self || !o.activeInHierarchy_) return;
      }
      activateComponent(c);
    }
  } else {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      if (!self || o.activeInHierarchy_ != want) return;
      Component& c = *o.components_[i];
      deactivateComponent(c);
      // Hiding an object ends its routines. Disabling a component alone goes through
      // deactivateComponent() only and leaves them running.
      if (c.routineCount_ > 0) stopRoutines(c);
    }
  }
  std::vector<Ref<SceneObject>> kids;
  kids.reserve(o.children_.size());
  // Callbacks may add, move or destroy children, so the walk goes over a copy of the list and
  // skips a child that is gone or has a new parent.
  for (auto& c : o.children_) kids.emplace_back(*c);
  for (auto& k : kids) {
    if (!self || o.activeInHierarchy_ != want) return;
    if (k && k->parent_ == &o) refreshActive(*k);
  }
}

void Engine::componentAdded(Component& c) {
  SceneObject& o = c.object();
  if (!o.activeInHierarchy_) return;
  c.created_ = true;
  guarded(c, "onCreate", [&] { c.onCreate(); });
  activateComponent(c);
}

void Engine::activateComponent(Component& c) {
  if (c.active_ || !c.enabled_ || c.destroyed_ || !c.created_ || !c.object_->activeInHierarchy_) return;
  c.active_ = true;
  guarded(c, "onEnable", [&] { c.onEnable(); });
  if (!c.active_) return;
  // A component that has not started is kept out of the hook lists until flushStarts() has run its
  // onStart, so no step or frame hook can come before it.
  if (!c.started_) {
    queueStart(c);
  } else {
    addToLists(c);
  }
}

void Engine::deactivateComponent(Component& c) {
  if (!c.active_) return;
  c.active_ = false;
  removeFromLists(c);
  for (EngineSystem* s : systems_) s->componentInactive(c);
  guarded(c, "onDisable", [&] { c.onDisable(); });
}

void Engine::queueStart(Component& c) {
  if (c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.emplace_back(c);
}

void Engine::flushStarts() {
  // onStart may queue further starts, which this loop picks up because it reads the size anew. An
  // entry whose component was freed is empty; one that went inactive loses its queued mark and is
  // queued again when it next becomes active.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    if (!c) continue;
    c->startQueued_ = false;
    if (!c->active_ || c->started_) continue;
    c->started_ = true;
    guarded(*c, "onStart", [&] { c->onStart(); });
    if (c->active_) addToLists(*c);
  }
  startQueue_.clear();
}

void Engine::addToLists(Component& c) {
  HookList* lists[3] = {&fixedList_, &updateList_, &lateList_};
  const unsigned bits[3] = {kHookFixedUpdate, kHookUpdate, kHookLateUpdate};
  for (int i = 0; i < 3; ++i) {
    if (!(c.hooks_ & bits[i]) || c.listSlot_[i] >= 0) continue;
    // The slot remembers the position in the list, so removal needs no search. A component
    // switched off and on again goes to the end, so its place in the order changes.
    c.listSlot_[i] = static_cast<int>(lists[i]->items.size());
    lists[i]->items.push_back(&c);
  }
}

void Engine::removeFromLists(Component& c) {
  HookList* lists[3] = {&fixedList_, &updateList_, &lateList_};
  for (int i = 0; i < 3; ++i) {
    if (c.listSlot_[i] < 0) continue;
    // Leaves a hole instead of erasing, because runHook() may be walking this list. From {A, B,
    // C}, removing B gives {A, null, C}; compactLists() makes it {A, C} at the end of the frame
    // and sets C's slot from 2 to 1.
    lists[i]->items[static_cast<std::size_t>(c.listSlot_[i])] = nullptr;
    ++lists[i]->holes;
    c.listSlot_[i] = -1;
  }
}

void Engine::compactLists() {
  HookList* lists[3] = {&fixedList_, &updateList_, &lateList_};
  for (int i = 0; i < 3; ++i) {
    HookList& l = *lists[i];
    if (l.holes == 0) continue;
    std::erase(l.items, nullptr);
    for (std::size_t k = 0; k < l.items.size(); ++k) l.items[k]->listSlot_[i] = static_cast<int>(k);
    l.holes = 0;
  }
}

void Engine::runHook(HookList& list, int slot, unsigned bit, float dt) {
  (void)bit;
  // A component added during the pass, such as a started one that another's onUpdate enables, is
  // reached in the same pass; a removed one has become null and is skipped.
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    Component* c = list.items[i];
    if (!c) continue;
    switch (slot) {
      case 0: guarded(*c, "onFixedUpdate", [&] { c->onFixedUpdate(dt); }); break;
      case 1: guarded(*c, "onUpdate", [&] { c->onUpdate(dt); }); break;
      default: guarded(*c, "onLateUpdate", [&] { c->onLateUpdate(dt); }); break;
    }
  }
}

// ---- the frame ------------------------------------------------------------------------

void Engine::frame(double realSeconds) {
  using Timer = std::chrono::steady_clock;
  const Timer::time_point began = Timer::now();
  if (observer_) observer_->frameStarting(realSeconds);
  const double real = std::isfinite(realSeconds) && realSeconds > 0 ? realSeconds : 0.0;
  inFrame_ = true;
  ++clock_.frameCount;
  log_.setFrame(clock_.frameCount);
  clock_.unscaledDeltaTime = real;
  clock_.realtime += real;
  // Caps the steps a slow frame can cause. With a step of 0.02, at most 5 steps, a delta limit of
  // 0.2 and scale 1, a frame of 0.25 s is cut to 0.2 and then to 0.1 of game time; the rest is
  // dropped, not caught up later.
  const double mostPerFrame = clock_.fixedDeltaTime * std::max(clock_.maximumStepsPerFrame, 1);
  const double dt = std::min(std::min(real, clock_.maximumDeltaTime) * clock_.timeScale, mostPerFrame);
  gameTime_ += dt;
  clock_.time = gameTime_;
  clock_.deltaTime = dt;

  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->beginFrame();
  flushStarts();

  const double step = clock_.fixedDeltaTime;
  fixedAccumulator_ += dt;
  const Timer::time_point stepsBegan = Timer::now();
  // Time short of a step is carried over: with a step of 0.02, a frame of 0.05 runs two steps and
  // leaves 0.01 for the next. The 1e-9 keeps rounding from putting off a step that is really due.
  while (fixedAccumulator_ + 1e-9 >= step) {
    fixedAccumulator_ -= step;
    fixedTime_ += step;
    // During a step the clock shows step time, so delays given to schedule() here count from the
    // step. Frame time is put back after the loop.
    clock_.time = fixedTime_;
    clock_.deltaTime = step;
    runHook(fixedList_, 0, kHookFixedUpdate, static_cast<float>(step));
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(step);
    flushStarts();
    if (observer_) observer_->stepDone();
  }
  const Timer::time_point stepsEnded = Timer::now();
  clock_.time = gameTime_;
  clock_.deltaTime = dt;

  runHook(updateList_, 1, kHookUpdate, static_cast<float>(dt));
  runScheduled();
  runRoutines();
  runHook(lateList_, 2, kHookLateUpdate, static_cast<float>(dt));
  endOfFrame();
  inFrame_ = false;
  const double physics = std::chrono::duration<double>(stepsEnded - stepsBegan).count();
  frameCost_ = FrameCost{std::chrono::duration<double>(Timer::now() - began).count() - physics, physics, 0, 0};
}

void Engine::endOfFrame() {
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame();
  // onDestroy may destroy more; keep going until nothing is queued.
  while (!destroyQueue_.empty()) {
    // Taking the queue away first lets onDestroy add to a fresh one. An entry is empty when
    // destroying an ancestor has already freed the object.
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& r : queue) {
      if (r) destroyNow(*r);
    }
  }
  const std::uint64_t changesBefore = sceneChanges_;
  if (pendingScene_) {
    const std::string name = std::move(*pendingScene_);
    pendingScene_.reset();
    // loadSceneNow() would only queue the scene again while the frame flag is set.
    inFrame_ = false;
    const std::string error = loadSceneNow(name);
    inFrame_ = true;
    if (!error.empty()) log_.error("scene '" + name + "' was not loaded: " + error);
  } else if (background_->document.valid() && clock_.frameCount > backgroundRequestFrame_) {
    // A background load is taken at the earliest one frame after its request. With
    // deterministicLoads get() waits for the parse, so the frame on which the scene changes does
    // not depend on how fast the file was read.
    const bool ready = config_.deterministicLoads ||
                       background_->document.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (ready) {
      const std::string name = backgroundName_;
      std::string error;
      try {
        // An exception thrown by parseFile() on the worker thread comes out of get() here. The
        // future is empty afterwards, so the load no longer counts as pending.
        Value doc = background_->document.get();
        error = buildAndReplace(name, doc, scenePath(name).string());
      } catch (const DataError& e) {
        error = e.what();
      }
      if (!error.empty()) log_.error("scene '" + name + "' was not loaded: " + error);
    }
  }
  compactLists();
  if (routinesDirty_) {
    std::erase_if(routines_, [](const auto& r) { return r->finished; });
    routinesDirty_ = false;
  }
  input_.endFrame();
  // A scene loaded here is drawn before the next frame begins: its components
  // start now, so its first picture is the one they set up.
  if (sceneChanges_ != changesBefore) flushStarts();
}

Engine::FoundOfType& Engine::foundEntry(std::type_index type, bool includeHidden) const {
  for (FoundOfType& f : foundOfType_) {
    if (f.type == type && f.includeHidden == includeHidden) return f;
  }
  return foundOfType_.emplace_back(FoundOfType{type, includeHidden, 0, {}});
}

void Engine::destroyNow(SceneObject& obj) {
  // Leave the scene first (onDisable down the tree), then onDestroy, then free.
  std::function<void(SceneObject&)> leave = [&](SceneObject& o) {
    o.inScene_ = false;
    for (auto& c : o.children_) leave(*c);
  };
  // With the whole tree marked as out of the scene, refreshActive() finds it inactive and runs
  // onDisable downwards. Components that are not active skip that and get only onDestroy, if they
  // were created.
  leave(obj);
  treeChanged();
  shownChanged();
  refreshActive(obj);
  destroyComponents(obj);
  ++objectsFreed_;

  auto& from = obj.parent_ ? obj.parent_->children_ : roots_;
  for (auto it = from.begin(); it != from.end(); ++it) {
    if (it->get() == &obj) {
      Owned<SceneObject> doomed = std::move(*it);
      from.erase(it);
      treeChanged();
      shownChanged();
      doomed.reset();
      return;
    }
  }
}

void Engine::destroyComponents(SceneObject& obj) {
  for (auto& c : obj.components_) {
    if (c->destroyed_) continue;
    if (c->routineCount_ > 0) stopRoutines(*c);
    // Set before the callback: activateComponent() refuses a destroyed component, and a second
    // pass skips it, so onDestroy runs once.
    c->destroyed_ = true;
    removeFromLists(*c);
    for (EngineSystem* s : systems_) s->componentInactive(*c);
    if (c->created_) guarded(*c, "onDestroy", [&] { c->onDestroy(); });
  }
  for (std::size_t i = 0; i < obj.children_.size(); ++i) destroyComponents(*obj.children_[i]);
}

// ---- templates and scenes -------------------------------------------------------------

std::filesystem::path Engine::scenePath(std::string_view name) const {
  checkAssetName("scene", name);
  return config_.contentDir / "scenes" / (std::string(name) + ".json");
}

std::filesystem::path Engine::templatePath(std::string_view name) const {
  checkAssetName("template", name);
  return config_.contentDir / "templates" / (std::string(name) + ".json");
}

const SceneObject& Engine::templateAsset(std::string_view name) {
  for (const auto& t : templates_) {
    if (t->templateName() == name) return *t;
  }
  // The names being built form a stack. If building "a" asks for "b" and that asks for "a" again,
  // "a" is found here and an error takes the place of endless recursion.
  if (std::find(templatesLoading_.begin(), templatesLoading_.end(), name) != templatesLoading_.end())
    throw DataError("template '" + std::string(name) + "' contains itself");
  const std::filesystem::path path = templatePath(name);
  templatesLoading_.emplace_back(name);
  // Takes the name off the stack on every way out, also when parsing or building throws, or a
  // later try would be reported as a cycle.
  struct Pop {
    std::vector<std::string>& v;
    ~Pop() { v.pop_back(); }
  } pop{templatesLoading_};
  const Value doc = parseFile(path);
  SceneBuilder builder(*this, path.string());
  templates_.push_back(builder.buildTemplate(doc, std::string(name)));
  return *templates_.back();
}

void Engine::loadScene(std::string name) {
  if (!inFrame_) {
    const std::string error = loadSceneNow(name);
    if (!error.empty()) log_.error("scene '" + name + "' was not loaded: " + error);
    return;
  }
  // The scene must not vanish under running hooks, so endOfFrame() does the load. Of several
  // requests in a frame the last one wins.
  pendingScene_ = std::move(name);
}

void Engine::loadSceneInBackground(std::string name) {
  std::filesystem::path path;
  try {
    path = scenePath(name);
  } catch (const DataError& e) {
    log_.error(std::string("scene was not loaded: ") + e.what());
    return;
  }
  backgroundName_ = std::move(name);
  backgroundRequestFrame_ = clock_.frameCount;
  // A new request replaces an unfinished one: assigning to the future waits for the earlier
  // std::async task to end and drops its result.
  background_->document = std::async(std::launch::async, [path] { return parseFile(path); });
}

std::string Engine::loadSceneNow(const std::string& name) {
  // In a frame an empty result means only that the load is queued; a later failure goes to the log
  // from endOfFrame().
  if (inFrame_) {
    pendingScene_ = name;
    return {};
  }
  try {
    const std::filesystem::path path = scenePath(name);
    const Value doc = parseFile(path);
    return buildAndReplace(name, doc, path.string());
  } catch (const DataError& e) {
    return e.what();
  }
}

std::string Engine::loadSceneFromValue(const std::string& name, const Value& document) {
  return buildAndReplace(name, document, name + " (in memory)");
}

std::string Engine::buildAndReplace(const std::string& name, const Value& document, const std::string& fileLabel) {
  std::vector<std::unique_ptr<SceneObject>> built;
  try {
    // Everything is built before replaceScene() touches the running scene, so a document with
    // errors leaves the old scene in place.
    SceneBuilder builder(*this, fileLabel);
    built = builder.buildScene(document);
  } catch (const DataError& e) {
    return e.what();
  } catch (const std::logic_error& e) {
    return fileLabel + ": " + e.what();
  }
  replaceScene(name, std::move(built));
  return {};
}

void Engine::replaceScene(const std::string& name, std::vector<std::unique_ptr<SceneObject>> built) {
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneUnloading();
  // Discard every object of the old scene; kept objects stay in their order.
  std::vector<SceneObject*> doomed;
  for (auto& r : roots_) {
    if (!r->persistent_) doomed.push_back(r.get());
  }
  for (SceneObject* o : doomed) destroyNow(*o);
  destroyQueue_.clear();
  if (background_->document.valid() && backgroundName_ != name) {
    // A load requested by the old scene is still wanted; leave it running.
  }
  sceneName_ = name;
  ++sceneChanges_;
  std::vector<SceneObject*> added;
  for (auto& r : built) {
    added.push_back(r.get());
    r->parent_ = nullptr;
    r->transformChanged();
    roots_.push_back(std::move(r));
  }
  for (SceneObject* o : added) {
    std::function<void(SceneObject&)> mark = [&](SceneObject& x) {
      x.inScene_ = true;
      for (auto& c : x.children_) mark(*c);
    };
    mark(*o);
  }
  treeChanged();
  shownChanged();
  // Every object exists before the first onCreate runs.
  for (SceneObject* o : added) refreshActive(*o);
}

// ---- scheduled calls ------------------------------------------------------------------

void Engine::schedule(Component& owner, double delay, Callback fn, std::string label) {
  const double d = std::isfinite(delay) && delay > 0 ? delay : 0.0;
  scheduled_.push_back(Scheduled{clock_.time + d, scheduleSeq_++, &owner, owner.lifeToken(), std::move(fn),
                                 std::move(label)});
  std::push_heap(scheduled_.begin(), scheduled_.end(), [](const auto& a, const auto& b) { return heapLater(a, b); });
}

void Engine::cancelScheduled(const Component& owner, std::string_view label) {
  for (Scheduled& s : scheduled_) {
    // Only marks the call, as taking it out of the middle would break the heap; runScheduled()
    // drops it when its turn comes. The token is checked because a new component may sit at the
    // address of a freed owner.
    if (s.owner == &owner && s.ownerToken->alive && (label.empty() || s.label == label)) s.cancelled = true;
  }
}

bool Engine::isScheduled(const Component& owner, std::string_view label) const {
  return std::any_of(scheduled_.begin(), scheduled_.end(), [&](const Scheduled& s) {
    // Unlike in cancelScheduled(), an empty label matches only calls without a label.
    return s.owner == &owner && !s.cancelled && s.ownerToken->alive && s.label == label;
  });
}

std::size_t Engine::scheduledCount() const {
  return static_cast<std::size_t>(std::count_if(scheduled_.begin(), scheduled_.end(), [](const Scheduled& s) {
    return !s.cancelled && s.ownerToken->alive;
  }));
}

void Engine::runScheduled() {
  // Calls scheduled while this phase runs wait for the next frame, even with no delay.
  const std::uint64_t limit = scheduleSeq_;
  const auto later = [](const auto& a, const auto& b) { return heapLater(a, b); };
  while (!scheduled_.empty()) {
    const Scheduled& top = scheduled_.front();
    if (top.due > clock_.time + kTimeEpsilon || top.seq >= limit) break;
    std::pop_heap(scheduled_.begin(), scheduled_.end(), later);
    // Moved out of the heap before it runs, since the function may schedule more calls and so move
    // the stored ones about. s.owner is used only after the token shows that it is alive.
    Scheduled s = std::move(scheduled_.back());
    scheduled_.pop_back();
    if (s.cancelled || !s.ownerToken->alive) continue;
    guarded(*s.owner, s.label.empty() ? std::string_view("a scheduled call") : std::string_view(s.label),
            [&] { s.fn(); });
  }
}

// ---- routines -------------------------------------------------------------------------

void Engine::startRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  if (!owner.object_->activeInHierarchy_ || !owner.object_->inScene_) {
    log_.warning(describeComponent(owner) + ": a routine cannot start while the object is hidden");
    h.destroy();
    return;
  }
  auto entry = std::make_unique<RunningRoutine>();
  entry->owner = &owner;
  entry->handle = h;
  // The entry lives on the heap, so this reference holds even if the list grows while the routine
  // runs. The first stretch runs at once; routines started during runRoutines() wait in a separate
  // list so that its loop does not meet them.
  RunningRoutine& ref = *entry;
  ++owner.routineCount_;
  (inRoutinePhase_ ? routinesStarted_ : routines_).push_back(std::move(entry));
  resumeRoutine(ref);
}

void Engine::resumeRoutine(RunningRoutine& r) {
  Routine::Handle h = r.handle;
  r.running = true;
  h.resume();
  r.running = false;
  auto& promise = h.promise();
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& e) {
      log_.error(describeComponent(*r.owner) + " failed in a routine: " + e.what());
    } catch (...) {
      log_.error(describeComponent(*r.owner) + " failed in a routine");
    }
    promise.error = nullptr;
    finishRoutine(r);
    return;
  }
  if (h.done() || r.stopRequested) {
    finishRoutine(r);
    return;
  }
  // runRoutines() skips a routine suspended in the current frame: one that first waits in frame 12
  // is looked at again in frame 13 at the earliest.
  r.suspendedFrame = clock_.frameCount;
  switch (promise.wait.kind) {
    case RoutineWait::Kind::GameSeconds: r.deadline = clock_.time + promise.wait.seconds; break;
    case RoutineWait::Kind::RealSeconds: r.deadline = clock_.realtime + promise.wait.seconds; break;
    default: r.deadline = 0; break;
  }
}

void Engine::finishRoutine(RunningRoutine& r) {
  if (r.finished) return;
  // A routine can end itself, for instance by hiding its own object. Its coroutine is still
  // executing then and must not be destroyed, so the request is left for resumeRoutine().
  if (r.running) {
    r.stopRequested = true;  // resumeRoutine finishes it once it gives control back
    return;
  }
  r.finished = true;
  routinesDirty_ = true;
  --r.owner->routineCount_;
  if (r.handle) r.handle.destroy();
  r.handle = {};
}

void Engine::runRoutines() {
  inRoutinePhase_ = true;
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RunningRoutine& r = *routines_[i];
    if (r.finished || !r.handle || r.suspendedFrame >= clock_.frameCount) continue;
    const RoutineWait& w = r.handle.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case RoutineWait::Kind::NextFrame: ready = true; break;
      case RoutineWait::Kind::GameSeconds: ready = clock_.time + kTimeEpsilon >= r.deadline; break;
      case RoutineWait::Kind::RealSeconds: ready = clock_.realtime + kTimeEpsilon >= r.deadline; break;
      case RoutineWait::Kind::Until: {
        Component& owner = *r.owner;
        guarded(owner, "a routine's wait", [&] { ready = w.condition && w.condition(); });
        break;
      }
    }
    if (ready) resumeRoutine(r);
  }
  inRoutinePhase_ = false;
  for (auto& r : routinesStarted_) routines_.push_back(std::move(r));
  routinesStarted_.clear();
  std::erase_if(routines_, [](const auto& r) { return r->finished; });
  routinesDirty_ = false;
}

void Engine::stopRoutines(const Component& owner) {
  for (auto* list : {&routines_, &routinesStarted_}) {
    for (auto& r : *list) {
      if (r->owner == &owner) finishRoutine(*r);
    }
  }
}

std::size_t Engine::routineCount() const {
  std::size_t n = 0;
  for (const auto* list : {&routines_, &routinesStarted_}) {
    for (const auto& r : *list) n += r->finished ? 0 : 1;
  }
  return n;
}

// ---- systems --------------------------------------------------------------------------

void Engine::addSystem(EngineSystem* system) {
  // Adding a system twice has no effect; otherwise its frame and step calls would come twice.
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Engine::removeSystem(EngineSystem* system) { std::erase(systems_, system); }

}  // namespace qm
