/*
 * Loads a scene once for each configuration it can be started in and gathers what would make it
 * unplayable as a list of problems, each with scene, object path, rule and message. The kind of
 * scene comes from its name, or from its content when the name is unknown, and decides the
 * configurations and which rules apply. The first load is checked for lists, chains and
 * references; every load is then checked for geometry: spawn points, trigger volumes, roads and
 * ground. Free roam also runs two frames, because its stops are copies made during play. The
 * registry statics, the mode and level number and the engine's loaded scene are shared by the
 * whole process, so validations must run one after another and replace whatever was loaded.
 */
#include "tools/LevelValidator.h"

#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "missions/CheckPoint.h"
#include "missions/FinishLineController.h"
#include "missions/FinishPointMechanism.h"
#include "missions/FreeModeGarbage.h"
#include "missions/FreeModeSpawnpoint.h"
#include "missions/GarbageAmount.h"
#include "missions/GarbageInfo.h"
#include "missions/GoodsBehaviourController.h"
#include "missions/ParkingPoints.h"
#include "missions/PickPassengers.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/vehicle/waypoint_route.h"
#include "session/MConstants.h"
#include "tools/RoadMap.h"
#include "tools/report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace qm {

namespace {

using Mode = MConstants::GAME_MODES;

constexpr std::int32_t kBinMinimumLoad = 320;  // kg a bin stop adds at the least
// Half sizes, so a start needs a clear rectangle of 2.6 m by 7.6 m around its marker.
constexpr float kTruckHalfWidth = 1.3f;        // the truck's footprint (m), with a little room
constexpr float kTruckHalfLength = 3.8f;
constexpr float kRoadSlack = 1.0f;             // m a volume may lie beyond the road's edge

std::string at(Vec3 p) { return "(" + fixed(p.x) + ", " + fixed(p.y) + ", " + fixed(p.z) + ")"; }


// The w of 1 makes the matrix's translation count; there is no division by w, so the matrix must
// be affine, as an object's world matrix is.
Vec3 transformPoint(const glm::mat4& m, Vec3 p) { return Vec3(m * glm::vec4(p, 1.0f)); }

// A trigger volume of a mission object, in world space.
struct Volume {
  // Taken through the full world matrix from the collider's own centre, so it can lie away from
  // the object's position.
  Vec3 centre{0, 0, 0};
  float horizontalExtent = 0;  // the larger horizontal half size (m)
  float halfHeight = 0;
};

// The first trigger collider of a known shape decides and later ones are not looked at. Solid
// colliders are passed over, so an object with only those gives no volume, just like one without
// colliders.
std::optional<Volume> triggerVolume(const SceneObject& o) {
  for (Collider* c : o.getComponents<Collider>()) {
    if (!c->isTrigger()) continue;
    const glm::mat4 m = o.worldMatrix();
    Volume v;
    v.centre = transformPoint(m, c->center());
    const Vec3 scale = o.localScale();
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
      const Vec3 half = box->size() * scale * 0.5f;
      // Only the larger side is kept, so the reach is the same in x and z: a box of 4 x 2 x 10 at
      // scale 1 gives an extent of 5 and a half height of 1.
      v.horizontalExtent = std::max(half.x, half.z);
      v.halfHeight = half.y;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
      // A sphere stays a sphere under uneven scale, so the largest axis sets its radius: radius 2
      // at scale (1, 3, 1) gives 6.
      const float r = sphere->radius() * std::max({scale.x, scale.y, scale.z});
      v.horizontalExtent = r;
      v.halfHeight = r;
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
      // Direction 1 is the upright capsule. With radius 0.5 and height 2 it reaches 0.5 m sideways
      // and 1 m up and down; lying down, the two values swap.
      v.horizontalExtent = std::max(capsule->radius(), capsule->direction() == 1 ? 0.0f : capsule->height() * 0.5f);
      v.halfHeight = capsule->direction() == 1 ? capsule->height() * 0.5f : capsule->radius();
    } else {
      // Other shapes have no size rule here, but a later collider of the same object may still
      // fit.
      continue;
    }
    return v;
  }
  return std::nullopt;
}

// Checks one scene of one kind. run() moves the problem list out at the end, so an instance serves
// for a single run.
class SceneCheck {
 public:
  SceneCheck(Engine& engine, std::string scene, SceneKind kind)
      : engine_(engine), scene_(std::move(scene)), kind_(kind) {
    // Only the flag is wanted here; the returned kind is dropped, because the caller may have
    // chosen another one.
    sceneKindByName(scene_, &gameplay_);
  }

  // The whole-scene checks run on the first load only, since the object lists and links they read
  // do not depend on the level number. The geometry checks follow every load, because the current
  // level changes with it.
  std::vector<ValidationProblem> run() {
    const std::vector<Config> configs = configurations();
    for (std::size_t i = 0; i < configs.size(); ++i) {
      // load() has already reported the failure, and the other configurations load the same scene,
      // so the run ends here.
      if (!load(configs[i])) break;
      if (i == 0) checkScene();
      checkConfiguration(configs[i]);
    }
    // The statics still refer to the last configuration; without this reset they would carry over
    // into whatever the process does next.
    Registry::global().resetStatics();
    return std::move(problems_);
  }

 private:
  struct Config {
    Mode mode = Mode::LEVEL;
    std::int32_t number = 1;
  };

  Engine& engine_;
  std::string scene_;
  SceneKind kind_;
  // Makes some rules stricter: five trucks instead of one, and for free roam a level entry under
  // every number instead of the first alone.
  bool gameplay_ = false;  // one of the five scenes the game loads
  std::vector<ValidationProblem> problems_;
  // Path, rule and message of everything reported so far. Shared objects are met again on every
  // load, and this keeps one fault from appearing up to fifteen times.
  std::set<std::tuple<std::string, std::string, std::string>> seen_;
  std::optional<RoadMap> roads_;  // read on first use
  // The ground the roads and routes run on: the colliders below them (read on first
  // use after each load).
  std::optional<std::set<const Collider*>> routeGround_;
  // Null after each load, until checkFreeCopies() has let the truck spawn. From then on the rays
  // and the solid test leave this body out, so the truck is not taken for ground or an obstacle.
  const RigidBody* truckBody_ = nullptr;

  void problem(const std::string& path, const std::string& rule, const std::string& message) {
    if (!seen_.insert({path, rule, message}).second) return;
    problems_.push_back({scene_, path.empty() ? "-" : path, rule, message});
  }

  // The numbers come out ascending, which the callers rely on when they stop at the first one past
  // the list. City and free roam get 1 to 15, the two mountain scenes split those between them by
  // the session's rule, and a Levels scene gets 1 to listSize. Parking gets none here;
  // checkScene() derives its numbers from the start points.
  static std::vector<std::int32_t> numbersOf(SceneKind kind, std::int32_t listSize) {
    std::vector<std::int32_t> out;
    for (std::int32_t n = 1; n <= 15; ++n) {
      const bool snow = MConstants::IsSnowMountainLevel(n);
      if (kind == SceneKind::City || kind == SceneKind::FreeRoam || (kind == SceneKind::SnowMountains && snow) ||
          (kind == SceneKind::SummerMountains && !snow))
        out.push_back(n);
    }
    if (kind == SceneKind::Levels)
      for (std::int32_t n = 1; n <= listSize; ++n) out.push_back(n);
    return out;
  }

  // Peeks at the scene in its base mode to learn how many levels / starts it has.
  std::vector<Config> configurations() {
    std::vector<Config> out;
    switch (kind_) {
      case SceneKind::FreeRoam: out.push_back({Mode::FREE, 1}); break;
      // One load is enough for parking, because all its starts are checked in that load.
      case SceneKind::Parking: out.push_back({Mode::TRUCK_PARKING, 1}); break;
      // The number of levels is known only from the loaded LevelsManager, so this kind needs one
      // extra load before the real ones.
      case SceneKind::Levels: {
        std::int32_t size = 1;
        Registry::global().resetStatics();
        MConstants::CurrentGameMode = Mode::LEVEL;
        MConstants::CurrentLevelNumber = 1;
        // A failed load or an empty list still leaves a size of 1. That gives run() one
        // configuration to load, and this second load is where the error gets reported.
        if (engine_.loadSceneNow(scene_).empty() && LevelsManager::instance)
          size = std::max<std::int32_t>(1, static_cast<std::int32_t>(LevelsManager::instance->Levels.size()));
        for (std::int32_t n : numbersOf(kind_, size)) out.push_back({Mode::LEVEL, n});
        break;
      }
      default: {
        const Mode mode = kind_ == SceneKind::City ? Mode::LEVEL : Mode::MOUNTAIN_LEVELS;
        // The list size of 0 has no effect, since only the Levels kind reads it.
        for (std::int32_t n : numbersOf(kind_, 0)) out.push_back({mode, n});
      }
    }
    return out;
  }

  // Brings the scene up in one configuration. The mode and number are set after the reset, so it
  // cannot undo them, and before the load, so the scene starts with them. Returns false when the
  // scene cannot be loaded, after reporting why.
  bool load(const Config& c) {
    Registry::global().resetStatics();
    MConstants::CurrentGameMode = c.mode;
    MConstants::CurrentLevelNumber = c.number;
    engine_.log().clear();
    // These three hold or were built from objects of the scene about to be replaced, so they must
    // not outlive it.
    truckBody_ = nullptr;
    roads_.reset();
    routeGround_.reset();
    const std::string error = engine_.loadSceneNow(scene_);
    if (!error.empty()) {
      // "file: object 'A/B', component ...": name the object when the message does.
      std::string path = "-";
      // The 8 is the length of "object '", so the text up to the next quote is the path: "file:
      // object 'A/B', component ..." gives A/B. Without such a quote the path stays "-".
      if (const auto q = error.find("object '"); q != std::string::npos) {
        const auto e = error.find('\'', q + 8);
        if (e != std::string::npos) path = error.substr(q + 8, e - q - 8);
      }
      problem(path, "load", error);
      return false;
    }
    collectErrors(c);
    return true;
  }

  // Turns the errors logged since the last clear into problems, then empties the log so the next
  // step does not report them again. It therefore has to run after each load and each frame whose
  // errors should count.
  void collectErrors(const Config& c) {
    for (const LogEntry& e : engine_.log().entries()) {
      // The configuration's name is part of the message, so the same logged error in levels 3 and
      // 4 counts as two problems.
      if (e.level == LogLevel::Error) problem("-", "load", configName(c) + ": " + e.text);
    }
    engine_.log().clear();
  }

  std::string configName(const Config& c) const {
    switch (c.mode) {
      case Mode::FREE: return "free roam";
      case Mode::TRUCK_PARKING: return "parking";
      default: return "level " + std::to_string(c.number);
    }
  }

  // Gives 0 without a spawner. The cut-scene lists then have nothing to be compared with and pass;
  // checkScene() reports the missing spawner itself.
  std::size_t truckCount() const {
    PlayerVehicleSpawner* s = engine_.findObjectOfType<PlayerVehicleSpawner>(true);
    return s ? s->selectableVehicles.size() : 0;
  }

  // ---- once per scene ----------------------------------------------------------------

  void checkScene() {
    // Nearly all the checks below read this object, so a scene without it gets this one problem
    // and no others from here.
    LevelsManager* levels = engine_.findObjectOfType<LevelsManager>(true);
    if (!levels) {
      problem("-", "level list", "the scene has no LevelsManager");
      return;
    }
    const std::string lm = levels->object().path();
    const std::int32_t size = static_cast<std::int32_t>(levels->Levels.size());

    // Level numbers the scene can be started with.
    std::vector<std::int32_t> needed = numbersOf(kind_, size);
    // The fifteen numbers matter only when the game can enter free roam with the number of the
    // last level played; any other free-roam scene is started with 1.
    if (kind_ == SceneKind::FreeRoam && !gameplay_) needed = {1};
    // Child 0 is never drawn as a start, so its number is not needed: four start points need
    // entries 1 to 3, and a single one needs none.
    if (kind_ == SceneKind::Parking && levels->freeModeSpawnPoint) {
      needed.clear();
      for (std::size_t r = 1; r < levels->freeModeSpawnPoint->childCount(); ++r) needed.push_back(static_cast<std::int32_t>(r));
    }
    for (std::int32_t n : needed) {
      // One report covers all that follow, because the numbers ascend: with 12 entries and 15
      // needed, only entry 13 is named.
      if (n > size) {
        const std::string why = kind_ == SceneKind::Parking ? "parking start " + std::to_string(n) + " draws it"
                              : kind_ == SceneKind::FreeRoam ? "free roam keeps the level number of the last level played"
                                                             : "the mode has level " + std::to_string(n);
        problem(lm, "level list", "Levels has " + std::to_string(size) + " entries but needs entry " +
                                      std::to_string(n) + " (" + why + ")");
        break;
      }
      if (!levels->Levels[static_cast<std::size_t>(n - 1)])
        problem(lm, "level list", "Levels entry " + std::to_string(n) + " is empty");
    }
    checkDistinctLevels(*levels, needed);

    if (!levels->freeModeSpawnPoint) {
      problem(lm, "start points", "freeModeSpawnPoint is not set (the start draw happens in every mode)");
    } else if (kind_ == SceneKind::Parking && levels->freeModeSpawnPoint->childCount() < 2) {
      problem(levels->freeModeSpawnPoint->path(), "start points", "the parking scene needs at least two start points (the first is never drawn)");
    }

    PlayerVehicleSpawner* spawner = engine_.findObjectOfType<PlayerVehicleSpawner>(true);
    if (!spawner) {
      problem("-", "truck spawner", "the scene has no PlayerVehicleSpawner");
    } else {
      // A scene outside the game's five may offer fewer trucks, but at least one.
      if (spawner->selectableVehicles.empty() || (gameplay_ && spawner->selectableVehicles.size() < 5))
        problem(spawner->object().path(), "truck spawner",
                "selectableVehicles has " + std::to_string(spawner->selectableVehicles.size()) + " trucks, the garage has 5");
      for (std::size_t i = 0; i < spawner->selectableVehicles.size(); ++i) {
        if (!spawner->selectableVehicles[i])
          problem(spawner->object().path(), "truck spawner", "selectableVehicles entry " + std::to_string(i + 1) + " is empty");
      }
    }

    // These look at inactive objects too, so one pass covers the chains and cut-scenes of every
    // level, not just the one loaded as current.
    checkChains();
    checkCutScenes(engine_.findObjectsOfType<PickPassengers>(true), engine_.findObjectsOfType<CheckPoint>(true));
    if (kind_ == SceneKind::Parking) checkParking(*levels);
    if (kind_ == SceneKind::FreeRoam) checkFreeSets(*levels);
    if (kind_ != SceneKind::Parking) checkPlayable(*levels, needed);
  }

  // Every number plays a level of its own. The deliberate repeats: free roam lists
  // its one level under every number, and the parking numbers beyond the starts
  // (the start draw never gives them) repeat a start's level.
  void checkDistinctLevels(LevelsManager& levels, const std::vector<std::int32_t>& numbers) {
    if (kind_ == SceneKind::FreeRoam) return;
    // How many leading entries must differ from each other. For parking it is the number of starts
    // that can be drawn, so four start points give 3.
    std::int32_t own = static_cast<std::int32_t>(levels.Levels.size());
    if (kind_ == SceneKind::Parking)
      own = levels.freeModeSpawnPoint ? static_cast<std::int32_t>(levels.freeModeSpawnPoint->childCount()) - 1 : 0;
    // Remembers the first number under which each level was met.
    std::map<const Level*, std::int32_t> first;
    for (std::int32_t n : numbers) {
      if (n > own || n > static_cast<std::int32_t>(levels.Levels.size())) continue;
      const Ref<Level>& level = levels.Levels[static_cast<std::size_t>(n - 1)];
      if (!level) continue;
      // emplace() leaves an existing entry alone, so repeats are all named against the first: if
      // entries 2, 5 and 7 are one level, the reports say 2 and 5, then 2 and 7.
      const auto [at, fresh] = first.emplace(level.get(), n);
      if (!fresh)
        problem(levels.object().path(), "level list",
                "Levels entries " + std::to_string(at->second) + " and " + std::to_string(n) + " are the same level '" +
                    level->object().path() + "', so level " + std::to_string(n) + " of its own can never be played");
    }
  }

  void checkChains() {
    for (CheckPoint* start : engine_.findObjectsOfType<CheckPoint>(true)) {
      if (!start->isStartPoint) continue;
      checkChain(*start);
    }
  }

  // Follows nextPoint from a start until a finish point. Each round either adds a checkpoint not
  // met before or returns, so the walk ends even on a broken chain, and at most one problem comes
  // from each start.
  void checkChain(CheckPoint& start) {
    std::set<const CheckPoint*> seen;
    CheckPoint* at = &start;
    while (true) {
      seen.insert(at);
      // Tested before nextPoint, so whatever a finish point links to does not matter.
      if (at->isFinishPoint) return;
      if (!at->nextPoint) {
        problem(at->object().path(), "checkpoint chain",
                "the chain from '" + start.object().path() + "' ends here without a finish point");
        return;
      }
      auto* next = at->nextPoint->getComponent<CheckPoint>();
      if (!next) {
        problem(at->object().path(), "checkpoint chain", "nextPoint '" + at->nextPoint->path() + "' has no CheckPoint");
        return;
      }
      // Reported on the point that links back: in A, B, C, B that is C. A point naming itself is
      // caught here as well.
      if (seen.count(next)) {
        problem(at->object().path(), "checkpoint chain", "nextPoint '" + at->nextPoint->path() + "' loops back into the chain");
        return;
      }
      at = next;
    }
  }

  // Serves the scene's own stops as well as the free-roam copies, which hold their own references
  // and so are checked again.
  void checkCutScenes(const std::vector<PickPassengers*>& stops, const std::vector<CheckPoint*>& points) {
    const std::size_t trucks = truckCount();
    // The list must have an entry for each selectable truck; the load flag picks which of the two
    // lists is meant. A missing controller is reported on the stop, a bad list on the controller
    // that holds it.
    auto check = [&](const SceneObject& owner, const Ref<GoodsBehaviourController>& goods, bool load) {
      if (!goods) {
        problem(owner.path(), "cut-scenes", "no GoodsBehaviourController (instance) for its cut-scenes");
        return;
      }
      const auto& list = load ? goods->loadItemList : goods->unloadItemList;
      const char* name = load ? "loadItemList" : "unloadItemList";
      if (list.size() < trucks)
        problem(goods->object().path(), "cut-scenes", std::string(name) + " has " + std::to_string(list.size()) +
                                                        " cut-scenes for " + std::to_string(trucks) + " trucks");
      // A list that is too short still has its existing entries checked, and entries beyond the
      // number of trucks are ignored: with 3 entries for 5 trucks the size is reported and entries
      // 1 to 3 are looked at.
      for (std::size_t i = 0; i < list.size() && i < trucks; ++i) {
        if (!list[i])
          problem(goods->object().path(), "cut-scenes", std::string(name) + " entry " + std::to_string(i + 1) + " is empty");
      }
    };
    for (PickPassengers* p : stops) check(p->object(), p->instance, p->load);
    for (CheckPoint* c : points) {
      // Only the finish points meant for the player need a cut-scene; those of the opponents and
      // the points in between are left out.
      if (c->isFinishPoint && !c->isAIFinishPoint) check(c->object(), c->instance, c->load);
    }
  }

  // Follows the bays from every start except child 0, which is never drawn. Each start gets its
  // own walk, so two starts may share bays without that counting as a loop.
  void checkParking(LevelsManager& levels) {
    if (!levels.freeModeSpawnPoint) return;
    SceneObject& starts = *levels.freeModeSpawnPoint;
    for (std::size_t r = 1; r < starts.childCount(); ++r) {
      SceneObject& start = starts.child(r);
      auto* sp = start.getComponent<FreeModeSpawnpoint>();
      if (!sp || !sp->parkingpoint) {
        problem(start.path(), "bay chain", "the parking start has no FreeModeSpawnpoint naming its first bay");
        continue;
      }
      std::set<const SceneObject*> seen;
      SceneObject* at = sp->parkingpoint.get();
      // Tested ahead of the walk, because the walk takes an object without ParkingPoints as the
      // proper end of the chain and would accept a start with no bay at all.
      if (!at->getComponent<ParkingPoints>()) {
        problem(start.path(), "bay chain", "first bay '" + at->path() + "' has no ParkingPoints");
        continue;
      }
      while (at) {
        auto* bay = at->getComponent<ParkingPoints>();
        if (!bay) break;  // what follows the chain (a finish point, for example)
        // A bay met for the second time means the chain is a ring. This test also ends the loop,
        // which would otherwise run forever.
        if (!seen.insert(at).second) {
          problem(at->path(), "bay chain", "the chain from '" + start.path() + "' loops back to this bay and never ends");
          break;
        }
        // The last bay also needs a NextPoint, to an object that is no bay; the chain is complete
        // only when such an object follows.
        if (!bay->NextPoint) {
          problem(at->path(), "bay chain", "the bay has no NextPoint");
          break;
        }
        at = bay->NextPoint.get();
      }
    }
  }

  void checkFreeSets(LevelsManager& levels) {
    const std::string lm = levels.object().path();
    if (levels.FreeLevelsPoints.empty()) problem(lm, "free-roam sets", "FreeLevelsPoints is empty");
    for (std::size_t i = 0; i < levels.FreeLevelsPoints.size(); ++i) {
      if (!levels.FreeLevelsPoints[i]) problem(lm, "free-roam sets", "FreeLevelsPoints entry " + std::to_string(i + 1) + " is empty");
    }
    // Everything after this reads the sets through this object, so without it the rest of the
    // free-roam checks are skipped.
    FreeModeGarbage* garbage = engine_.findObjectOfType<FreeModeGarbage>(true);
    if (!garbage) {
      problem("-", "free-roam sets", "the free-roam world has no FreeModeGarbage");
      return;
    }
    const std::string g = garbage->object().path();
    if (!garbage->lastPoint) problem(g, "free-roam sets", "lastPoint (the anchor of the sets) is not set");
    if (!garbage->pickupPoints) {
      problem(g, "free-roam sets", "pickupPoints (the bin-stop set) is not set");
    } else {
      const std::size_t stops = garbage->pickupPoints->getComponentsInChildren<PickPassengers>(true).size();
      // Division rounded up. For 3000 kg, (3000 + 319) / 320 gives 10: nine stops are sure of only
      // 2880 kg, ten of 3200.
      const std::size_t needed =
          static_cast<std::size_t>((MConstants::GARBAGE_TOTAL + kBinMinimumLoad - 1) / kBinMinimumLoad);
      if (stops == 0)
        problem(g, "free-roam sets", "the bin-stop set has no pick-up stop");
      else if (stops < needed)
        problem(g, "free-roam sets", "the bin-stop set has " + std::to_string(stops) + " stops; at 320 kg a stop, " +
                                         std::to_string(needed) + " are needed to be sure of filling 3000 kg");
    }
    if (!garbage->dropPoints) {
      problem(g, "free-roam sets", "dropPoints (the drop-off set) is not set");
    } else {
      std::size_t drops = 0;
      // Counts only the finish points the player can use, by the same test that checkCutScenes()
      // applies.
      for (CheckPoint* c : garbage->dropPoints->getComponentsInChildren<CheckPoint>(true)) {
        if (c->isFinishPoint && !c->isAIFinishPoint) ++drops;
      }
      if (drops == 0) problem(g, "free-roam sets", "the drop-off set has no finish point");
    }
    if (!engine_.findObjectOfType<GarbageInfo>(true)) problem("-", "free-roam sets", "the HUD has no GarbageInfo");
    if (!engine_.findObjectOfType<GarbageAmount>(true)) problem("-", "free-roam sets", "the HUD has no GarbageAmount");
  }

  // A numbered level needs something that ends it as a win.
  void checkPlayable(LevelsManager& levels, const std::vector<std::int32_t>& numbers) {
    if (kind_ == SceneKind::FreeRoam) return;
    for (std::int32_t n : numbers) {
      // Missing and empty entries were already reported by checkScene(), so they are passed over
      // without a second report.
      if (n > static_cast<std::int32_t>(levels.Levels.size())) break;
      const Ref<Level>& level = levels.Levels[static_cast<std::size_t>(n - 1)];
      if (!level) continue;
      const SceneObject& o = level->object();
      bool start = false;
      // One start checkpoint anywhere below the level is enough; whether its chain reaches a
      // finish is left to checkChains().
      for (CheckPoint* c : o.getComponentsInChildren<CheckPoint>(true)) start = start || c->isStartPoint;
      const bool laps = !o.getComponentsInChildren<FinishPointMechanism>(true).empty();
      // Both flags are needed, since outlasting the clock wins only when there is a clock.
      const bool survival = level->isTimedMission && level->isSurvivalMission;
      if (!start && !laps && !survival)
        problem(o.path(), "checkpoint chain",
                "level " + std::to_string(n) + " has no start checkpoint, no lap line and is no survival mission: nothing can win it");
      if (!level->LastKnownPosition)
        problem(o.path(), "spawn point", "level " + std::to_string(n) + " has no LastKnownPosition (the truck's start)");
    }
  }

  // ---- per configuration ---------------------------------------------------------------

  void checkConfiguration(const Config& c) {
    // Checks the positions that depend on how the scene was started. The order matters: spawn
    // points come first, while no truck stands on them, and the free-roam copies last, because
    // they need frames to run and those change the scene.
    LevelsManager* levels = LevelsManager::instance.get();
    if (!levels) return;
    // solidHolding() looks at shown objects only, so the parking level has to be shown before its
    // starts are tested.
    if (c.mode == Mode::TRUCK_PARKING && levels->freeModeLevel) levels->freeModeLevel->setShown(true);

    // Spawn points, before any truck stands there.
    if (c.mode == Mode::LEVEL || c.mode == Mode::MOUNTAIN_LEVELS) {
      if (Level* level = LevelsManager::Current(); level && level->LastKnownPosition)
        checkSpawn(*level->LastKnownPosition);
    } else if (c.mode == Mode::FREE) {
      for (const auto& p : levels->FreeLevelsPoints) {
        if (p) checkSpawn(*p);
      }
    } else if (levels->freeModeSpawnPoint) {
      // Starts from 1 for the same reason as the bay chains: the first start point is never drawn.
      for (std::size_t r = 1; r < levels->freeModeSpawnPoint->childCount(); ++r) checkSpawn(levels->freeModeSpawnPoint->child(r));
    }

    // Volumes: the current level's, or, the first time, every one of the scene outside levels.
    Level* current = c.mode == Mode::LEVEL || c.mode == Mode::MOUNTAIN_LEVELS ? LevelsManager::Current() : nullptr;
    // Volumes of another level are left to the configuration in which that level is current. Those
    // outside any level are looked at again on every load, and problem() drops the repeats. In
    // free roam and parking no level is current, so only volumes outside levels are checked.
    for (SceneObject* o : missionObjects()) {
      const Level* owner = o->getComponentInParent<Level>();
      if (owner && owner != current) continue;
      checkVolume(*o);
    }

    if (c.mode == Mode::FREE) checkFreeCopies();
  }

  // Every object whose trigger the player's truck has to reach. Finish points of the opponents are
  // left out, because the truck need not get to them.
  std::vector<SceneObject*> missionObjects() const {
    std::vector<SceneObject*> out;
    auto add = [&](auto list) {
      for (auto* comp : list) out.push_back(&comp->object());
    };
    add(engine_.findObjectsOfType<PickPassengers>(true));
    for (CheckPoint* cp : engine_.findObjectsOfType<CheckPoint>(true)) {
      if (!cp->isAIFinishPoint) out.push_back(&cp->object());
    }
    add(engine_.findObjectsOfType<ParkingPoints>(true));
    add(engine_.findObjectsOfType<FinishPointMechanism>(true));
    add(engine_.findObjectsOfType<FinishLineController>(true));
    // One object can carry several of these components. unique() removes only neighbours, so
    // sorting by address comes first; the order has no other meaning.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  // Free roam: the sets are copies made while playing; make them as the game does.
  void checkFreeCopies() {
    // Missing parts of the sets were already reported by checkFreeSets(), and without them there
    // is nothing to copy.
    FreeModeGarbage* garbage = FreeModeGarbage::instance.get();
    if (!garbage || !garbage->pickupPoints || !garbage->dropPoints || !garbage->lastPoint) return;
    // Used only to name the configuration in errors logged while the frames run.
    Config free{Mode::FREE, 1};
    engine_.frame(1.0 / 60.0);  // the starts: the truck is placed, the bin stops set out
    collectErrors(free);
    // Has to come before the copies are checked: the truck now stands in the scene, and a ray cast
    // down for the ground could hit it.
    if (PlayerVehicleSpawner::instance && PlayerVehicleSpawner::instance->player) {
      if (auto* body = PlayerVehicleSpawner::instance->player->getComponentInChildren<RigidBody>(true)) truckBody_ = body;
    }
    if (garbage->nextPick) checkCopy(*garbage->nextPick);
    // The drop-off set comes into play only after the load is full, so this switches to it
    // directly instead of playing a whole load; the frame after it lets the change take effect
    // before nextDrop is read.
    garbage->dropOn();
    engine_.frame(1.0 / 60.0);
    collectErrors(free);
    if (garbage->nextDrop) checkCopy(*garbage->nextDrop);
  }

  // The copies stand where the game put them, which the templates do not show, so their volumes
  // are measured here.
  void checkCopy(SceneObject& copy) {
    checkCutScenes(copy.getComponentsInChildren<PickPassengers>(true), copy.getComponentsInChildren<CheckPoint>(true));
    for (PickPassengers* p : copy.getComponentsInChildren<PickPassengers>(true)) checkVolume(p->object());
    for (CheckPoint* c : copy.getComponentsInChildren<CheckPoint>(true)) {
      if (!c->isAIFinishPoint) checkVolume(c->object());
    }
  }

  // ---- geometry -------------------------------------------------------------------------

  std::optional<RaycastHit> groundBelow(Vec3 p, float above, float below) {
    // Casts straight down from `above` metres over p to `below` metres under it and gives the
    // first hit. With 3 and 5, a point at y 10 is searched from y 13 to y 5. Anything solid in
    // that span counts as ground, even a roof, so checkSpawn() also asks what kind of ground it
    // is.
    RaycastHit hit;
    QueryFilter filter;
    filter.ignoreBody = truckBody_;
    if (raycast(engine_, p + Vec3(0, above, 0), Vec3(0, -1, 0), above + below, &hit, filter)) return hit;
    return std::nullopt;
  }

  // Goes from coarse to fine: ground below, height over it, obstacles around, solids enclosing the
  // truck, and last whether the ground is one to drive on. Most failures end the check, since the
  // later tests build on the earlier ones.
  void checkSpawn(const SceneObject& marker) {
    const Vec3 p = marker.position();
    const std::string path = marker.path();
    const auto ground = groundBelow(p, 3, 5);
    if (!ground) {
      problem(path, "spawn point", "no ground within 5 m below " + at(p));
      return;
    }
    // Positive when the marker is above the ground. From -1 to 1.5 m is accepted: a marker at y 10
    // over ground at 11.4 is 1.4 m inside, and over ground at 8 it floats 2 m.
    const float gap = p.y - ground->point.y;
    const std::string what = ground->collider ? "'" + ground->collider->object().path() + "'" : "the ground";
    if (gap < -1.0f) {
      problem(path, "spawn point", "it is " + fixed(-gap) + " m inside " + what + " (surface at y " + fixed(ground->point.y) + ")");
      return;
    }
    // No return here: a floating start can still be tested for obstacles, so one marker may give
    // two problems.
    if (gap > 1.5f) problem(path, "spawn point", "it floats " + fixed(gap) + " m above " + what);

    // The truck's footprint at two heights over the ground: no solid collider may cut it.
    const Quat q = marker.rotation();
    const Vec3 right = q * Vec3(1, 0, 0), forward = q * Vec3(0, 0, 1);
    std::vector<Vec3> corners;
    for (float sx : {-1.0f, 1.0f}) {
      for (float sz : {-1.0f, 1.0f}) {
        // Each corner is set on its own ground, so on a slope the test lines run along the slope
        // instead of cutting into it. A corner with no ground takes the height found under the
        // marker.
        Vec3 c = p + right * (sx * kTruckHalfWidth) + forward * (sz * kTruckHalfLength);
        const auto g = groundBelow(c, 3, 5);
        c.y = g ? g->point.y : ground->point.y;
        corners.push_back(c);
      }
    }
    // corners: 0 (-x,-z), 1 (-x,+z), 2 (+x,-z), 3 (+x,+z)
    const int lines[][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {0, 3}, {1, 2}};
    // The six lines are the four sides and both diagonals of the footprint; the diagonals catch a
    // thin post standing in the middle.
    QueryFilter filter;
    filter.ignoreBody = truckBody_;
    // One height near the bottom of the truck's body and one near its upper part, so both a low
    // wall and a hanging beam are found, while kerbs below 0.9 m are let through.
    for (float h : {0.9f, 2.6f}) {
      for (const auto& l : lines) {
        // Each line is cast both ways, because a cast that starts inside a solid misses it; if
        // only one end is inside, the cast from the other end hits.
        for (int dir = 0; dir < 2; ++dir) {
          const Vec3 a = corners[static_cast<std::size_t>(l[dir])] + Vec3(0, h, 0);
          const Vec3 b = corners[static_cast<std::size_t>(l[1 - dir])] + Vec3(0, h, 0);
          RaycastHit hit;
          if (lineCast(engine_, a, b, &hit, filter)) {
            problem(path, "spawn point", "the truck standing here would be inside or against '" +
                                             (hit.collider ? hit.collider->object().path() : std::string("?")) + "' at " +
                                             at(hit.point));
            return;
          }
        }
      }
    }
    // Casts that start inside a solid do not see it: a footprint wholly inside a
    // building passes them, so test its points against the solids themselves.
    {
      // Ten points: the centre and the four corners, at both heights.
      std::vector<Vec3> points;
      const Vec3 centre(p.x, ground->point.y, p.z);
      for (float h : {0.9f, 2.6f}) {
        points.push_back(centre + Vec3(0, h, 0));
        for (const Vec3& c : corners) points.push_back(c + Vec3(0, h, 0));
      }
      if (const Collider* solid = solidHolding(points)) {
        problem(path, "spawn point", "the truck standing here would be inside '" + solid->object().path() + "'");
        return;
      }
    }
    // A start stands on a road, or on the ground the roads and routes run on: not on
    // a roof or any other solid that happens to lie below it, whatever its tag.
    {
      // The rule goes by position, not by names or tags. A road surface counts within 1.5 m of
      // height, so a road at y 5 does not excuse a start on a roof at y 12. Failing that, the
      // collider stood on must be one that the roads or routes also run over.
      if (!roads_) roads_.emplace(engine_);
      const auto road = roads_->surfaceUnder(ground->point, kRoadSlack);
      const bool onRoad = road && std::abs(*road - ground->point.y) <= 1.5f;
      if (!onRoad && !routeGround().count(ground->collider)) {
        problem(path, "spawn point", "it stands on " + what + " at y " + fixed(ground->point.y) +
                                         ", not on a road or the ground the level's roads and routes run on");
        return;
      }
    }
  }

  // The colliders found below the roads' centre lines and below the points of every
  // route (proof routes, traffic lanes): the ground a truck on them drives on.
  const std::set<const Collider*>& routeGround() {
    // Built once per load, as it casts a ray for every road sample and route point.
    if (routeGround_) return *routeGround_;
    routeGround_.emplace();
    if (!roads_) roads_.emplace(engine_);
    std::vector<Vec3> points = roads_->samples(10.0f);
    std::vector<Vec3> route;
    for (WaypointRoute* r : engine_.findObjectsOfType<WaypointRoute>(true)) {
      r->positions(route);
      points.insert(points.end(), route.begin(), route.end());
    }
    for (const Vec3& p : points) {
      // The short span, 2 m up and 4 m down, keeps to the surface the route is on. A whole
      // collider is taken in by one hit, so a large terrain touched by a single route point counts
      // as ground everywhere.
      if (const auto g = groundBelow(p, 2, 4); g && g->collider) routeGround_->insert(g->collider);
    }
    return *routeGround_;
  }

  // A solid collider (no trigger, on no moving body) of the shown scene that holds
  // one of `points`: boxes and spheres, the shapes a solid can be inside of.
  const Collider* solidHolding(const std::vector<Vec3>& points) const {
    // Hidden objects are left out, because a truck could not collide with them.
    for (Collider* c : engine_.findObjectsOfType<Collider>(false)) {
      if (c->isTrigger() || !c->enabled()) continue;
      // A body moved by physics may be elsewhere during play, so it is no fixed obstacle;
      // kinematic bodies still count as solids.
      if (const RigidBody* body = c->attachedRigidbody(); body && !body->isKinematic()) continue;
      if (truckBody_ && c->attachedRigidbody() == truckBody_) continue;
      // Testing in the collider's own space takes care of rotation and scale, so the plain sizes
      // can be used: in a box of size 2 scaled by 5, a point 4 m from the centre is at 0.8, less
      // than the half size of 1, so it is inside.
      const glm::mat4 toLocal = glm::inverse(c->object().worldMatrix());
      for (const Vec3& w : points) {
        const Vec3 l = transformPoint(toLocal, w) - c->center();
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
          const Vec3 half = box->size() * 0.5f;
          // Strict comparison, so a point exactly on a face is outside and merely touching a wall
          // is no problem here.
          if (std::abs(l.x) < half.x && std::abs(l.y) < half.y && std::abs(l.z) < half.z) return c;
        } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
          if (glm::length(l) < sphere->radius()) return c;
        }
      }
    }
    return nullptr;
  }

  // Asks whether the truck can drive into the object's trigger: it must exist, lie near enough to
  // a road, and be at the height of the truck's body over the ground.
  void checkVolume(const SceneObject& o) {
    const std::string path = o.path();
    const auto v = triggerVolume(o);
    // The finish area of a race is optional: its controller may stand alone.
    if (!v && o.getComponent<FinishLineController>() && !o.getComponent<FinishPointMechanism>()) return;
    if (!v) {
      problem(path, "volume", "it has no trigger volume (a box or sphere collider with isTrigger)");
      return;
    }
    if (!roads_) roads_.emplace(engine_);
    // The volume's reach is taken off its distance from the road's edge. A centre 5 m out with an
    // extent of 3 leaves 2 m, over the 1 m allowed, and is reported; an extent of 4.5 leaves 0.5 m
    // and passes.
    if (roads_->empty()) {
      problem("-", "road", "the scene has no RoadRenderer, so no volume can be checked against the road");
    } else if (const auto beyond = roads_->beyondEdge(v->centre); beyond && *beyond - v->horizontalExtent > kRoadSlack) {
      problem(path, "reachable", "the trigger volume at " + at(v->centre) + " lies " + fixed(*beyond - v->horizontalExtent) +
                                     " m beyond the edge of the nearest road");
    }
    // A far longer span than for spawn points, so a volume set much too high or sunk into the
    // terrain still finds its ground and gets the height message below.
    const auto ground = groundBelow(v->centre, 30, 60);
    if (!ground) {
      problem(path, "reachable", "no ground below the trigger volume at " + at(v->centre));
      return;
    }
    const float g = ground->point.y;
    // A bare touch with the truck is not enough: the volume must start no higher than 2.5 m and
    // reach up to at least 1 m over the ground. With ground at y 10, a volume from 10 to 12
    // passes, and one from 13 to 15 is reported.
    const float bottom = v->centre.y - v->halfHeight, top = v->centre.y + v->halfHeight;
    // The truck's body reaches from about 0.8 m to 3.4 m over the ground.
    if (bottom > g + 2.5f || top < g + 1.0f)
      problem(path, "reachable", "the trigger volume spans y " + fixed(bottom) + " to " + fixed(top) +
                                     " but a truck on the ground below (y " + fixed(g) + ") is at about y " + fixed(g + 0.8) +
                                     " to " + fixed(g + 3.4));
  }
};

}  // namespace

std::string formatProblem(const ValidationProblem& p) {
  return p.scene + ": " + p.path + ": " + p.rule + ": " + p.message;
}

// The same five names that sceneKindByName() recognises; the two have to change together, or a
// scene would be listed but checked by the looser rules for unknown scenes.
std::vector<std::string> gameplayScenes() {
  return {MConstants::OffCityEnv, MConstants::MountainEnv, MConstants::MountainEnv6, MConstants::FreeModeEnv,
          MConstants::PradoParking};
}

// `known` may be null. An unknown name gives Levels, the same value a caller could pass on
// purpose, so only the flag tells the two apart.
SceneKind sceneKindByName(const std::string& scene, bool* known) {
  if (known) *known = true;
  if (scene == MConstants::OffCityEnv) return SceneKind::City;
  if (scene == MConstants::MountainEnv) return SceneKind::SnowMountains;
  if (scene == MConstants::MountainEnv6) return SceneKind::SummerMountains;
  if (scene == MConstants::FreeModeEnv) return SceneKind::FreeRoam;
  if (scene == MConstants::PradoParking) return SceneKind::Parking;
  if (known) *known = false;
  return SceneKind::Levels;
}

// The given kind is used as it is, even if the scene's name stands for another. The engine is left
// with the last scene loaded.
std::vector<ValidationProblem> validateScene(Engine& engine, const std::string& scene, SceneKind kind) {
  return SceneCheck(engine, scene, kind).run();
}

// Finds the kind first, then validates. An unknown name costs one more load, just to look at the
// content.
std::vector<ValidationProblem> validateScene(Engine& engine, const std::string& scene) {
  bool known = false;
  SceneKind kind = sceneKindByName(scene, &known);
  if (!known) {
    // By content: free roam has its garbage world, parking its starts with bays.
    Registry::global().resetStatics();
    MConstants::CurrentGameMode = Mode::LEVEL;
    // A failed load is not reported here: the kind stays Levels, and the validation below meets
    // the same error and records it.
    if (engine.loadSceneNow(scene).empty()) {
      if (engine.findObjectOfType<FreeModeGarbage>(true)) {
        kind = SceneKind::FreeRoam;
      } else if (LevelsManager::instance && LevelsManager::instance->freeModeSpawnPoint) {
        // A single start point that names a real bay is enough to make it a parking scene; the
        // broken ones are then found by checkParking().
        for (const auto& c : LevelsManager::instance->freeModeSpawnPoint->children()) {
          auto* sp = c->getComponent<FreeModeSpawnpoint>();
          if (sp && sp->parkingpoint && sp->parkingpoint->getComponent<ParkingPoints>()) kind = SceneKind::Parking;
        }
      }
    }
    // The messages of this first look are dropped, since the validation loads the scene again and
    // collects its own.
    engine.log().clear();
  }
  return validateScene(engine, scene, kind);
}

}  // namespace qm
