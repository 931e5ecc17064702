/*
 * Plays each mission case with the player's truck on its autopilot and reports whether it can be
 * completed, how long it took and how much time was left. proofCases lists the cases; runProof
 * plays one through a ProofRun and, for a lap level that was won, plays it again with only the
 * opponents racing. A run loads the scene, finds the truck and its ProofRoute, starts the mission
 * as a player would, then steps frames until the goal, a stall, a logged error or a time cap. The
 * mission state is read from MConstants and the scene singletons, which outlive a run, so the
 * statics are reset around each one. The results become a text table or one tab-separated line
 * each.
 */
#include "tools/LevelProof.h"

#include "level/GameOverMenuManager.h"
#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "level/ReadyToGO.h"
#include "missions/CheckPoint.h"
#include "missions/CheckPointController.h"
#include "missions/FinishLineController.h"
#include "missions/FinishPointMechanism.h"
#include "missions/FreeModeGarbage.h"
#include "missions/FreeModeSpawnpoint.h"
#include "missions/ParkingPoints.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/replay/replay.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/ai_opponent.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/waypoint_route.h"
#include "session/PlayerDataController.h"
#include "tools/RoadMap.h"
#include "tools/report_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

namespace qm {

namespace {

using Mode = MConstants::GAME_MODES;

// In gauge fill per second: a fill of 1.0 divided by 0.005 is 200 s of driving.
constexpr double kFuelPerSecond = 0.005;  // the parking gauge's drain
constexpr double kStuckSeconds = 30;      // no progress for this long is stuck
// Counted from the last waypoint passed and not from movement, so another vehicle may wait or take
// a long leg for this long before it is reported.
constexpr double kTrafficStuckSeconds = 60;
constexpr double kLeaveStartSeconds = 60;  // a truck still this near its start by then ...
constexpr float kLeaveStartMetres = 10;    // ... never left it
constexpr float kOffRoadMetres = 3;       // beyond a road's edge ...
constexpr double kOffRoadSeconds = 5;     // ... for this long is off the road
constexpr double kRoadCheckSeconds = 0.25;  // how often a driver's place is measured against the roads
constexpr int kParkingSeeds = 200;        // seeds tried to draw a given parking start

// Ground coordinates only; the height is left out.
std::string where(const SceneObject& o) {
  const Vec3 p = o.position();
  return "(" + fixed(p.x) + ", " + fixed(p.z) + ")";
}

// What stands in front of a vehicle (within 15 m), for a report on a stuck one.
std::string blockedBy(Engine& engine, const SceneObject& vehicle, const RigidBody* own) {
  RaycastHit hit;
  QueryFilter filter;
  filter.ignoreBody = own;
  // The ray starts 1 m along the vehicle's own up axis, clear of the ground at its wheels, and
  // skips its own body, which would otherwise be the first thing hit. A miss gives an empty
  // string, so callers can append the answer unchecked.
  if (!raycast(engine, vehicle.position() + vehicle.up() * 1.0f, vehicle.forward(), 15, &hit, filter) || !hit.collider)
    return "";
  // A collider may sit on a small child part; when it belongs to a rigid body, the body's object
  // is the more useful name.
  const SceneObject* o = &hit.collider->object();
  if (hit.rigidbody) o = &hit.rigidbody->object();
  return ", " + fixed(hit.distance) + " m behind '" + o->path() + "'";
}

// The button under `panel` whose click starts the mission (calls ReadyToGO.StartGame).
Button* startButton(const SceneObject& panel) {
  for (Button* b : panel.getComponentsInChildren<Button>(true)) {
    for (const Binding& binding : b->onClick) {
      if (binding.operation == "StartGame") return b;
    }
  }
  // startLevel turns this into a failure that names the panel.
  return nullptr;
}

// The bays of a parking chain in order, and the object that follows the last.
struct BayChain {
  std::vector<ParkingPoints*> bays;
  SceneObject* after = nullptr;  // what follows the last bay (none, or a finish point)
  bool loops = false;
};

// Follows NextPoint from `first` until it is null, leads to an object without ParkingPoints, or
// comes back to a bay already taken. For A, B, C and then B again, `bays` holds A, B, C, `loops`
// is true and `after` stays null.
BayChain bayChain(SceneObject* first) {
  BayChain chain;
  std::set<const SceneObject*> seen;
  for (SceneObject* at = first; at;) {
    auto* bay = at->getComponent<ParkingPoints>();
    if (!bay) {
      chain.after = at;
      break;
    }
    // Without this check a chain that leads back into itself would never end.
    if (!seen.insert(at).second) {
      chain.loops = true;
      break;
    }
    chain.bays.push_back(bay);
    at = bay->NextPoint ? bay->NextPoint.get() : nullptr;
  }
  return chain;
}

// The level's loss reason as the level end shows it.
std::string lossReason() {
  // The order decides when both flags are set: the missed bin is named before the time. Anything
  // else is called a crash, so this is meaningful only after a loss, and before the statics are
  // reset.
  if (MConstants::isPassengerMissed) return "YOU MISSED TO PICK THE TRASH BIN!";
  if (MConstants::isTimeOver) return "TIME OVER!";
  return "CRASHED!";
}

// One run of one case, used once: the result, the first error and the driver records are not
// cleared for another. It keeps a reference to the case, which must outlive it, and plain pointers
// to objects of the loaded scene.
class ProofRun {
 public:
  // `asPlayed`: with the profile owner; otherwise without it and, in a lap level,
  // only the opponents race.
  ProofRun(Engine& engine, const ProofCase& c, const ProofOptions& o, bool asPlayed)
      : engine_(engine), case_(c), options_(o), asPlayed_(asPlayed) {
    result_.label = c.label;
  }

  ProofResult run() {
    const auto began = std::chrono::steady_clock::now();
    play();
    // A failed run is saved too, with its reason as the outcome. This comes before the return
    // because a replay that cannot be written changes the result.
    if (recorder_) saveReplay();
    result_.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result_;
  }

 private:
  Engine& engine_;
  const ProofCase& case_;
  ProofOptions options_;
  bool asPlayed_ = true;
  ProofResult result_;

  SceneObject* truck_ = nullptr;
  VehicleController* vehicle_ = nullptr;
  AIDriver* autopilot_ = nullptr;
  SceneObject* route_ = nullptr;
  // Engine time at which play began. It stays 0 while the level loads and starts, and step() uses
  // that to tell the two phases apart.
  double start_ = 0;
  std::optional<double> gameOverAt_;  // play time at which the level stopped (the timer stops)
  // Only the first error is kept, since later ones often follow from it. It is not cleared, so
  // once it is set each further step() fails as well.
  std::string firstError_;
  std::unique_ptr<ReplayRecorder> recorder_;

  // The opponents' run of a lap level is not recorded, so it cannot overwrite the replay of the
  // run before it.
  bool recording() const { return asPlayed_ && !options_.replayFile.empty(); }

  // Starts the recording afresh (each try at drawing a parking start begins anew).
  void startRecording() {
    if (!recording()) return;
    // Dropped before the new one is made: assigning over it would build the second recorder while
    // the first still existed on the same engine.
    recorder_.reset();
    ReplayStart start;
    start.gameVersion = options_.gameVersion;
    start.contentDir = engine_.config().contentDir;
    if (PlayerDataController::Instance) start.keptTemplates.push_back(options_.profileOwner);
    start.dataFiles = {"GameState.Gd"};
    start.mode = enumInfo(typeid(Mode)).nameOf(static_cast<std::int64_t>(case_.mode));
    start.level = case_.number;
    recorder_ = std::make_unique<ReplayRecorder>(engine_, start);
  }

  void saveReplay() {
    ReplayFile file = recorder_->finish(result_.passed ? result_.result : "FAIL: " + result_.result, result_.timeUsed);
    recorder_.reset();
    try {
      writeReplayFile(options_.replayFile, file);
    } catch (const ReplayError& e) {
      // A pass whose replay could not be written becomes a failure. A run that had already failed
      // keeps its own reason in front, with the write error added behind it.
      if (result_.passed) fail(e.what());
      else result_.result += "; " + std::string(e.what());
    }
  }

  // Does what a player's hand would (a click, the autopilot's route) so that a
  // recording can do it again.
  Value act(ReplayAction::Kind kind, const SceneObject* object, std::string type, std::string name, std::string value) {
    return performReplayAction(engine_, ReplayAction{kind, object ? placeOf(*object) : std::string(), std::move(type),
                                                     std::move(name), std::move(value)});
  }

  // Traffic and opponents: the last progress of every other active driver.
  struct Progress {
    // Below any real count, so the first look at a driver that has passed 0 waypoints already
    // differs and starts its clock at that moment.
    std::int32_t passed = -1;
    double since = 0;
    std::optional<double> offRoadSince;
    double roadCheckAt = 0;  // when its place is next measured against the roads
  };
  // Built at the first look at another driver, when the scene is loaded, then reused for the rest
  // of the run.
  std::optional<RoadMap> roads_;
  std::map<const AIDriver*, Progress> drivers_;

  double now() const { return engine_.time() - start_; }

  // The text must not be empty: runUntil recognises a failure set inside its `done` test by a
  // result that is no longer empty.
  void fail(const std::string& why) {
    result_.passed = false;
    result_.result = why;
  }
  void pass(const std::string& what) {
    result_.passed = true;
    result_.result = what;
  }

  // One frame; false when the run has to stop because of a logged error.
  bool step() {
    // Every frame after the scene is loaded goes through here, because this is where errors are
    // noticed. The log is emptied after each reading, so an entry is looked at once.
    engine_.frame(options_.frameSeconds);
    for (const LogEntry& e : engine_.log().entries()) {
      if (e.level == LogLevel::Error && firstError_.empty()) firstError_ = e.text;
    }
    engine_.log().clear();
    // A game-over flag seen before play has begun is ignored; without the start_ test it would be
    // stored as the time the level stopped.
    if (!gameOverAt_ && MConstants::isGameOver && start_ > 0) gameOverAt_ = now();
    if (!firstError_.empty()) {
      fail("error: " + firstError_);
      return false;
    }
    return true;
  }

  // The profile owner of a new profile, kept across loads as the main menu keeps it;
  // or none.
  bool setUpOwner() {
    PlayerDataController* owner = PlayerDataController::Instance ? PlayerDataController::Instance.get() : nullptr;
    // The opponents' run and a run with no owner template both need the profile to be absent, so
    // an owner left by an earlier case is destroyed. The frame after it is run directly, not
    // through step(), so an error logged there does not fail the case; load() clears the log
    // afterwards.
    if (!asPlayed_ || options_.profileOwner.empty()) {
      if (owner) {
        engine_.destroy(owner->object());
        engine_.frame(options_.frameSeconds);
      }
      return true;
    }
    if (!owner) {
      try {
        SceneObject& o = engine_.instantiate(engine_.templateAsset(options_.profileOwner));
        engine_.keepAcrossLoads(o);
      } catch (const std::exception& e) {
        fail("no profile owner: " + std::string(e.what()));
        return false;
      }
      // Read again because the new object has to register itself as the Instance. A template that
      // makes something else is reported here, before the scene is loaded.
      owner = PlayerDataController::Instance ? PlayerDataController::Instance.get() : nullptr;
      if (!owner) {
        fail("the template '" + options_.profileOwner + "' made no PlayerDataController");
        return false;
      }
    }
    // Also done for an owner kept from an earlier case, which still has that case's truck
    // selected, and before the load, so that the truck is chosen when the scene starts.
    owner->playerData.CurrentSelectedVehicle = case_.truck;
    return true;
  }

  bool load() {
    if (!setUpOwner()) return false;
    const bool parking = case_.mode == Mode::TRUCK_PARKING;
    // A parking scene draws its start at random, so it is loaded with seed 1, 2, 3 and so on until
    // the wanted one comes up. For start 3, if seed 1 draws 5 and seed 2 draws 3, the second load
    // is the one played. Other modes are loaded once, with seed 1.
    for (int seed = 1; seed <= (parking ? kParkingSeeds : 1); ++seed) {
      // The reset comes first; the mode and level set below it would otherwise be undone.
      Registry::global().resetStatics();
      MConstants::CurrentGameMode = case_.mode;
      // For parking the number is left alone, because the scene draws it and the test at the end
      // of the loop compares it with the wanted one.
      if (case_.mode == Mode::LEVEL || case_.mode == Mode::MOUNTAIN_LEVELS) MConstants::CurrentLevelNumber = case_.number;
      engine_.random().reseed(static_cast<std::uint64_t>(seed));
      engine_.log().clear();
      startRecording();
      try {
        act(ReplayAction::Kind::LoadScene, nullptr, "", case_.scene, "");
      } catch (const DataError& e) {
        fail(std::string("scene not loaded: ") + e.what());
        return false;
      }
      // An error logged in this first frame ends the search at once; no further seed is tried.
      if (!step()) return false;  // the starts: the truck is placed
      if (!parking || MConstants::CurrentLevelNumber == case_.number) return true;
    }
    fail("start " + std::to_string(case_.number) + " was not drawn with " + std::to_string(kParkingSeeds) + " seeds");
    return false;
  }

  // Where the route is looked for depends on the mode: under the current level, anywhere in the
  // free-roam scene, or under the parking start whose child index is the case number. Null when
  // any link is missing, which play() reports.
  SceneObject* findRoute() {
    SceneObject* holder = nullptr;
    std::string owner;
    if (case_.mode == Mode::LEVEL || case_.mode == Mode::MOUNTAIN_LEVELS) {
      Level* level = LevelsManager::Current();
      if (!level) return nullptr;
      return level->object().findChild("ProofRoute");
    }
    if (case_.mode == Mode::FREE) {
      holder = engine_.find("ProofRoute");
      return holder;
    }
    LevelsManager* levels = LevelsManager::instance.get();
    if (!levels || !levels->freeModeSpawnPoint) return nullptr;
    SceneObject& starts = *levels->freeModeSpawnPoint;
    // Checked before indexing, since the number comes from the case and the group from the scene.
    if (case_.number < 0 || static_cast<std::size_t>(case_.number) >= starts.childCount()) return nullptr;
    return starts.child(static_cast<std::size_t>(case_.number)).findChild("ProofRoute");
  }

  std::string routeDescription() const {
    if (!autopilot_ || !route_) return "";
    const std::int32_t i = autopilot_->currentWaypoint;
    std::string name;
    auto* wr = route_->getComponent<WaypointRoute>();
    // The route's own list of points comes first; only when it is empty do the children of the
    // route object stand for the waypoints, in child order. An index out of range or an empty
    // entry just leaves the name out.
    if (wr && !wr->points.empty()) {
      if (i >= 0 && static_cast<std::size_t>(i) < wr->points.size() && wr->points[static_cast<std::size_t>(i)])
        name = wr->points[static_cast<std::size_t>(i)]->path();
    } else if (i >= 0 && static_cast<std::size_t>(i) < route_->childCount()) {
      name = route_->child(static_cast<std::size_t>(i)).path();
    }
    // Counted from 1 for the reader: a currentWaypoint of 2 is reported as waypoint 3.
    return "heading for waypoint " + std::to_string(i + 1) + (name.empty() ? "" : " '" + name + "'");
  }

  std::string truckState() const {
    if (!truck_) return "";
    return "truck at " + where(*truck_) + ", " + routeDescription();
  }

  // Tells when standing still counts against the truck. While it is hidden, without control,
  // kinematic, or its autopilot is holding or finished, runUntil keeps restarting the stuck clock.
  // autopilot_ is used unchecked, so play() must have found it first.
  bool truckDriving() const {
    if (!truck_ || !truck_->shown() || !vehicle_ || !vehicle_->canControl) return false;
    RigidBody* body = vehicle_->rigidBody();
    return !(body && body->isKinematic()) && !autopilot_->holding && !autopilot_->finished;
  }

  // Presses the start of the level like a player: the mission panel's start button,
  // or, in parking, waits for the intro shot to hand over.
  bool startLevel() {
    if (case_.mode == Mode::TRUCK_PARKING) {
      // 30 s of engine time, not of real time, so a slow machine gets the same number of frames.
      const double until = engine_.time() + 30;
      while (!MConstants::isGameStarted) {
        if (engine_.time() > until) {
          fail("the parking intro never handed the controls over (isGameStarted stayed false for 30 s)");
          return false;
        }
        if (!step()) return false;
      }
      return true;
    }
    ReadyToGO* ready = engine_.findObjectOfType<ReadyToGO>(true);
    if (!ready || !ready->MissionInfo) {
      fail("no start sequence (ReadyToGO with its MissionInfo panel)");
      return false;
    }
    Button* button = startButton(*ready->MissionInfo);
    if (!button) {
      fail("the mission panel '" + ready->MissionInfo->path() + "' has no button that calls ReadyToGO.StartGame");
      return false;
    }
    const Value taken = act(ReplayAction::Kind::Call, &button->object(), "Button", "click", "[]");
    // Only an explicit false means the click was refused; an answer of another type is accepted,
    // and the flag test below then decides.
    if (taken.isBool() && !taken.asBool()) {
      fail("the start button '" + button->object().path() + "' did not take the click");
      return false;
    }
    // Tested straight after the click with no frame between, so StartGame has to set the flag
    // during the call itself.
    if (!MConstants::isGameStarted) {
      fail("the start button did not start the level");
      return false;
    }
    return true;
  }

  // Watches every other active driver; false (and a failure) when one is stuck.
  bool watchOthers() {
    for (AIDriver* d : engine_.findObjectsOfType<AIDriver>()) {
      // Drivers that have finished or are told to stand are left out, as no progress is expected
      // of them. The player's autopilot is left out because runUntil watches it by its own rules.
      if (d == autopilot_ || d->finished || d->brakeToStop || d->holding) continue;
      auto* car = d->getComponent<AIOpponent>();
      // For an opponent this flag marks a finished race, as raceOpponents also reads it.
      if (car && car->brakeToStop) continue;
      Progress& p = drivers_[d];
      if (!roads_) roads_.emplace(engine_);
      // A few times a second is plenty against a 5 s allowance, and on a network
      // of long roads every measurement costs.
      if (now() >= p.roadCheckAt) {
        p.roadCheckAt = now() + kRoadCheckSeconds;
        const auto beyond = roads_->beyondEdge(d->object().position());
        // No measurement counts as on the road. The time off the road must be unbroken: one check
        // back within 3 m of the edge clears it. Off since 12.0 s, a driver fails at the first
        // check after 17.0 s.
        if (beyond && *beyond > kOffRoadMetres) {
          if (!p.offRoadSince) p.offRoadSince = now();
          if (now() - *p.offRoadSince > kOffRoadSeconds) {
            fail(std::string(car ? "opponent" : "traffic") + " '" + d->object().path() + "' left the road at " +
                 where(d->object()) + " (" + fixed(*beyond) + " m beyond the edge)");
            return false;
          }
        } else {
          p.offRoadSince.reset();
        }
      }
      // Any change of the count is progress, and the time starts again from there. A driver that
      // moves but passes no waypoint for more than 60 s is still reported as stuck.
      if (d->passed != p.passed) {
        p.passed = d->passed;
        p.since = now();
      } else if (now() - p.since > kTrafficStuckSeconds) {
        auto* vc = d->getComponent<VehicleController>();
        fail(std::string(car ? "opponent" : "traffic") + " '" + d->object().path() + "' stuck at " + where(d->object()) +
             blockedBy(engine_, d->object(), vc ? vc->rigidBody() : nullptr) + " (no waypoint passed for " +
             fixed(kTrafficStuckSeconds, 0) + " s)");
        return false;
      }
    }
    return true;
  }

  void play() {
    if (!load()) return;
    PlayerVehicleSpawner* spawner = PlayerVehicleSpawner::instance.get();
    if (!spawner || !spawner->player) return fail("no player truck was spawned");
    // Taken only after load() is done, because each parking try loads the scene again and pointers
    // from an earlier try would be stale.
    truck_ = spawner->player.get();
    vehicle_ = truck_->getComponentInChildren<VehicleController>(true);
    autopilot_ = truck_->getComponentInChildren<AIDriver>(true);
    if (!vehicle_) return fail("the player truck has no VehicleController");
    if (!autopilot_) return fail("the player truck '" + truck_->name() + "' has no autopilot (AIDriver)");
    route_ = findRoute();
    if (!route_) return fail("no ProofRoute for this " + std::string(case_.mode == Mode::FREE ? "scene" : case_.mode == Mode::TRUCK_PARKING ? "start" : "level"));
    if (!route_->getComponent<WaypointRoute>()) return fail("'" + route_->path() + "' has no WaypointRoute");

    // The opponents' run leaves here: it needs neither the autopilot's route nor a mode of play.
    // The route checks above still apply to it.
    if (!asPlayed_) return raceOpponents();
    if (!startLevel()) return;
    // Slightly before the current time, so that now() is already above zero at the start.
    start_ = engine_.time() - 1e-9;
    // The route is passed as a "#" and its place in the scene, inside a JSON argument list, so
    // that a replay can find the object again without a pointer.
    act(ReplayAction::Kind::Call, &autopilot_->object(), "AIDriver", "FollowRoute",
        Value(Value::Array{Value("#" + placeOf(*route_))}).toJson());
    if (recorder_) recorder_->follow(*truck_);

    switch (case_.mode) {
      case Mode::LEVEL:
      case Mode::MOUNTAIN_LEVELS: return playLevel();
      case Mode::FREE: return playFree();
      case Mode::TRUCK_PARKING: return playParking();
    }
  }

  // Where the route turns back, the autopilot stands and waits for the gear: the
  // player's hand presses the gear button, as a player does. False (and a failure)
  // when there is no gear button to press, or it changes nothing.
  bool changeGearWhenAsked() {
    if (!autopilot_->isActive() || autopilot_->selectsGear || !vehicle_->canControl) return true;
    // Nothing to do while the gear already matches the wanted direction, or while the truck still
    // rolls at 0.5 or more; the call is repeated each frame until it has slowed down.
    if (autopilot_->wantsReverse == (vehicle_->currentGear < 0) || std::abs(vehicle_->speed()) >= 0.5f) return true;
    DrivingControls* controls = engine_.findObjectOfType<DrivingControls>();
    SceneObject* gear = controls && controls->gearButton ? controls->gearButton.get() : nullptr;
    Button* button = gear && gear->shown() ? gear->getComponent<Button>() : nullptr;
    const std::string want = autopilot_->wantsReverse ? "reverse" : "drive";
    if (!button) {
      fail("the route asks for " + want + " but no gear button is shown: " + truckState());
      return false;
    }
    act(ReplayAction::Kind::Call, gear, "Button", "click", "[]");
    // The gear is read right after the click with no frame between, so the button must change it
    // during the call.
    if (autopilot_->wantsReverse != (vehicle_->currentGear < 0)) {
      fail("the gear button '" + gear->path() + "' did not select " + want + ": " + truckState());
      return false;
    }
    ++gearChanges_;
    return true;
  }
  int gearChanges_ = 0;

  // Runs until `done` answers true; false on a failure (set).
  template <class Done>
  bool runUntil(double cap, const std::string& what, Done done) {
    // The reference point for the stuck test. It moves only when the truck is more than 2 m away
    // from it, so slow creeping adds up while rocking on the spot does not. At 0.1 m/s the 2 m are
    // passed after about 20 s; at 0.05 m/s the truck has made 1.5 m in 30 s and is stuck.
    Vec3 lastPos = truck_->position();
    const Vec3 startPos = lastPos;
    bool leftStart = false;
    double lastMove = now();
    std::optional<double> routeEnded;
    while (true) {
      if (!step()) return false;
      // Tested before the stall and cap checks, so a goal reached in the same frame as a limit
      // counts as reached.
      if (done()) return true;
      // `done` can also call fail() and answer false; the text it left ends the run here, before
      // another check could replace the reason.
      if (!result_.result.empty()) return false;
      if (!watchOthers()) return false;
      if (!changeGearWhenAsked()) return false;
      // However it moves where it stands (shaken inside a solid, rocking against
      // walls), a truck that has not got away from its start is stuck there.
      if (!leftStart) {
        const Vec3 d = truck_->position() - startPos;
        // Ground distance only, so bouncing or falling does not count as leaving. Once true it
        // stays true, and a route may lead back past the start.
        leftStart = std::hypot(d.x, d.z) > kLeaveStartMetres;
        if (!leftStart && now() > kLeaveStartSeconds) {
          fail("never left its start: " + truckState() + blockedBy(engine_, *truck_, vehicle_->rigidBody()) +
               " (within " + fixed(kLeaveStartMetres, 0) + " m of it after " + fixed(kLeaveStartSeconds, 0) + " s)");
          return false;
        }
      }
      // Reaching the end of the route is not the goal itself: the level gets 30 s more to notice
      // the finish, then the run fails.
      if (autopilot_->finished && !routeEnded) routeEnded = now();
      if (routeEnded && now() - *routeEnded > kStuckSeconds) {
        fail(what + " not done " + fixed(kStuckSeconds, 0) + " s after the end of the proof route: truck at " +
             where(*truck_));
        return false;
      }
      if (truckDriving()) {
        if (glm::length(truck_->position() - lastPos) > 2.0f) {
          lastPos = truck_->position();
          lastMove = now();
        } else if (now() - lastMove > kStuckSeconds) {
          fail("stuck: " + truckState() + blockedBy(engine_, *truck_, vehicle_->rigidBody()) + " (not moved for " +
               fixed(kStuckSeconds, 0) + " s)");
          return false;
        }
      } else {
        // The clock restarts while the truck is not free to drive, so a pause for loading or a
        // cutscene is not charged to the driving after it.
        lastPos = truck_->position();
        lastMove = now();
      }
      if (now() > cap) {
        fail(what + " not done after " + fixed(cap, 0) + " s: " + truckState());
        return false;
      }
    }
  }

  bool levelEndShown() const {
    HudMenuManager* hud = HudMenuManager::instance.get();
    return hud && hud->gameOverMenu && hud->gameOverMenu->shown();
  }

  // Needs both the flag and the win panel on screen, so a win the player would not see is not a
  // pass. A level end without the menu component or the panel is judged by the flag alone.
  bool winShown() const {
    if (!MConstants::isPlayerWin) return false;
    HudMenuManager* hud = HudMenuManager::instance.get();
    auto* end = hud && hud->gameOverMenu ? hud->gameOverMenu->getComponent<GameOverMenuManager>() : nullptr;
    return !end || !end->CompleteUI || end->CompleteUI->shown();
  }

  void playLevel() {
    Level* level = LevelsManager::Current();
    LevelsManager* levels = LevelsManager::instance.get();
    const bool timed = level->isTimedMission;
    // Survival counts only together with a time limit, since it means lasting until the time is
    // up.
    const bool survival = timed && level->isSurvivalMission;
    const bool laps = isLapLevel(*level);
    result_.timeLimit = timed ? level->time : 0;
    result_.survival = survival;
    // The 20 s on top let the level's own timer end it first: with 120 s the run gives up at 140
    // s. An untimed level uses the limit from the options.
    const double cap = timed ? level->time + 20 : options_.untimedLimit;
    if (!runUntil(cap, "level", [&] { return levelEndShown(); })) return;
    // The time when the game-over flag was first seen, so the wait until the end menu appears is
    // not charged.
    result_.timeUsed = gameOverAt_ ? *gameOverAt_ : now();

    // PlayerLaps counts crossings of the line, the first one at the start included. Three laps
    // need 4 crossings, so a count of 3 is still a loss.
    if (laps && levels->PlayerLaps <= levels->currentLevelsNumbersOfLaps)
      return fail("lost before the laps were done (" + std::to_string(levels->PlayerLaps) + " of " +
                  std::to_string(levels->currentLevelsNumbersOfLaps + 1) + " crossings): " + lossReason());
    if (!winShown()) {
      if (laps)
        return fail("the laps were done in place " + std::to_string(levels->PlayerPosition) +
                    " but the level end shows a loss: " + lossReason());
      return fail("lost: " + lossReason() + " " + truckState());
    }
    // Survival is exempt because it is won by using up the time. Otherwise a share of the limit
    // must remain: with 120 s and a required margin of 0.1, finishing at 110 s leaves 10 s where
    // 12 are needed, and fails.
    if (timed && !survival) {
      const double margin = result_.timeLimit - result_.timeUsed;
      if (margin < options_.requiredMargin * result_.timeLimit)
        return fail("won with only " + fixed(margin) + " s of " + fixed(result_.timeLimit) + " s left");
    }
    pass(laps ? "won: " + std::to_string(levels->currentLevelsNumbersOfLaps) + " laps, place " +
                    std::to_string(levels->PlayerPosition)
              : survival ? "won: survived" : "won");
  }

 public:
  // A lap level is recognised by a FinishPointMechanism below it, not by its number. Public
  // because runProof asks it before there is a second run.
  static bool isLapLevel(const Level& level) {
    return !level.object().getComponentsInChildren<FinishPointMechanism>(true).empty();
  }

 private:
  // A lap level started on its own: the opponents race; the player's truck is taken
  // off the track, and every opponent must finish its laps.
  void raceOpponents() {
    Level* level = LevelsManager::Current();
    LevelsManager* levels = LevelsManager::instance.get();
    // Hidden before the start, so it neither blocks the opponents nor takes part.
    truck_->setShown(false);
    std::vector<AIOpponent*> racing;
    for (const Ref<SceneObject>& o : level->smartCarList) {
      if (!o) continue;
      // In a run without a profile every listed opponent must be in the race; a hidden one would
      // never finish and is reported now instead of after the full time limit.
      if (!o->shown()) return fail("opponent '" + o->path() + "' is hidden in a level started without a profile");
      auto* car = o->getComponentInChildren<AIOpponent>(true);
      if (!car) return fail("opponent '" + o->path() + "' has no AIOpponent");
      racing.push_back(car);
    }
    if (racing.empty()) return fail("the lap level has no opponents (Level.smartCarList)");
    if (!startLevel()) return;
    start_ = engine_.time() - 1e-9;
    const double cap = options_.untimedLimit;
    while (true) {
      // Finished is tested before the time limit and the next frame, so a race that ends in the
      // last allowed frame still counts.
      bool all = true;
      for (AIOpponent* car : racing) all = all && car->brakeToStop;
      if (all) break;
      if (now() > cap) {
        for (AIOpponent* car : racing) {
          if (car->brakeToStop) continue;
          AIDriver* d = car->driver();
          // Tells an opponent that drove too slowly from one that was never switched on, as the
          // two need different repairs. The first unfinished one ends the run.
          const bool started = d && (d->isActive() || car->startTime > 0);
          return fail("opponent '" + car->object().path() + "' " +
                      (started ? "did not finish in " + fixed(cap, 0) + " s: " + std::to_string(car->laps) + " of " +
                                     std::to_string(levels->currentLevelsNumbersOfLaps + 1) + " crossings, at " +
                                     where(car->object())
                               : "never started (its AIDriver was not switched on: Level.DeActiveCameras)"));
        }
      }
      if (!step()) return;
      if (!watchOthers()) return;
    }
    double last = 0;
    // The slowest opponent sets the time. finishTime is on the engine's clock, so the start is
    // taken off.
    for (AIOpponent* car : racing) last = std::max(last, static_cast<double>(car->finishTime) - start_);
    result_.opponentsTime = last;
    pass(std::to_string(racing.size()) + " opponents finished");
  }

  void playFree() {
    FreeModeGarbage* garbage = FreeModeGarbage::instance.get();
    if (!garbage) return fail("the free-roam world has no FreeModeGarbage");
    int stops = 0;
    std::int32_t load = MConstants::GARBAGE_AMOUNT;
    std::optional<double> fullAt;
    const bool done = runUntil(options_.untimedLimit, "load cycle", [&] {
      // A stop is a rise since the frame before; emptying the truck is not counted. Amounts of 0,
      // 2, 2, 5, 0 give two stops.
      if (MConstants::GARBAGE_AMOUNT > load) ++stops;
      load = MConstants::GARBAGE_AMOUNT;
      if (levelEndShown()) {
        fail("lost: " + lossReason() + " " + truckState());
        return false;
      }
      // The first drop point to appear marks the truck as full. The time is kept, so the end test
      // below cannot succeed before a load has been collected.
      if (!fullAt && garbage->nextDrop) fullAt = now();
      // The cycle is over only when the load is gone, a new pick-up is set, no drop is left and
      // the player can drive again. An empty truck alone would also be true at the very start.
      return fullAt && garbage->nextPick && !garbage->nextDrop && MConstants::GARBAGE_AMOUNT == 0 && truck_->shown() &&
             vehicle_->canControl;
    });
    if (!done) return;
    result_.timeUsed = now();
    pass("cycle done: full after " + std::to_string(stops) + " stops at " + fixed(*fullAt) + " s, unloaded");
  }

  void playParking() {
    LevelsManager* levels = LevelsManager::instance.get();
    // findRoute has already checked the group and the index for this case, so neither is tested
    // again.
    SceneObject& start = levels->freeModeSpawnPoint->child(static_cast<std::size_t>(case_.number));
    auto* sp = start.getComponent<FreeModeSpawnpoint>();
    if (!sp || !sp->parkingpoint) return fail("start '" + start.path() + "' names no first bay");
    const BayChain chain = bayChain(sp->parkingpoint.get());
    if (chain.bays.empty()) return fail("the first bay of '" + start.path() + "' is not a ParkingPoints");
    HudMenuManager* hud = HudMenuManager::instance.get();
    // Without a gauge the limit becomes 0, which the fuel check at the end reads as no limit. A
    // full gauge gives 1.0 / 0.005 = 200 s.
    const double fuel0 = hud && hud->FuelImage ? hud->FuelImage->fillAmount() : 0;
    result_.timeLimit = fuel0 / kFuelPerSecond;
    CheckPoint* finish = chain.after ? chain.after->getComponent<CheckPoint>() : nullptr;
    // Decides what ends the run. With a finish point behind the last bay the game must show a win;
    // otherwise the bays themselves are the goal and a level end is a loss.
    const bool completes = finish && finish->isFinishPoint;
    // Filled from the controller's current point each frame. As a set it counts a bay once however
    // long it stays current, so its size can be compared with the length of the chain.
    std::set<const ParkingPoints*> entered;
    const ParkingPoints* last = chain.bays.back();
    const bool done = runUntil(options_.untimedLimit, "bay chain", [&] {
      if (CheckPointController* c = CheckPointController::instance.get(); c && c->currentPoint) {
        if (auto* bay = c->currentPoint->getComponent<ParkingPoints>()) entered.insert(bay);
      }
      if (levelEndShown()) {
        if (completes && entered.size() >= chain.bays.size() && winShown()) return true;
        // Damage is named before fuel when both apply, and the general loss reason is used only
        // when neither does.
        const std::string why = MConstants::DemageCount >= 4 ? "4 / 4 damage"
                                : hud && hud->FuelImage && hud->FuelImage->fillAmount() <= 0 ? "out of fuel"
                                                                                             : lossReason();
        fail("lost after " + std::to_string(entered.size()) + " of " + std::to_string(chain.bays.size()) +
             " bays: " + why + ", " + truckState());
        return false;
      }
      if (completes) return false;
      // Entering the last bay is not enough: the HUD's Fill flag must be down again, and what the
      // bay leads to must be shown.
      const bool lastDone = !hud || !hud->Fill;
      return entered.size() >= chain.bays.size() && entered.count(last) && lastDone &&
             (!last->NextPoint || last->NextPoint->shown());
    });
    if (!done) return;
    result_.timeUsed = gameOverAt_ && completes ? *gameOverAt_ : now();
    if (hud && hud->FuelImage && result_.timeLimit > 0) {
      const double left = hud->FuelImage->fillAmount() / kFuelPerSecond;
      // Rebuilt from what is left, because fuel picked up on the way is not in the starting value.
      // With 150 s used and 0.3 on the gauge, 60 s are left and the limit becomes 210 s; a margin
      // of 0.1 then asks for 21 s.
      result_.timeLimit = result_.timeUsed + left;  // pickups add to what the gauge held
      if (left < options_.requiredMargin * result_.timeLimit)
        return fail("parked with only " + fixed(left) + " s of fuel left");
    }
    pass(std::to_string(chain.bays.size()) + " bays" + (completes ? ", won" : "") +
         (gearChanges_ > 0 ? ", " + std::to_string(gearChanges_) + " gear changes" : "") +
         (MConstants::DemageCount > 0 ? ", damage " + std::to_string(MConstants::DemageCount) + " / 4" : ""));
  }
};

// Tabs separate the fields and a line break ends the record, so each becomes a space. The original
// characters cannot be restored when decoding.
std::string escapeField(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\t' || ch == '\n' || ch == '\r') out += ' ';
    else out += ch;
  }
  return out;
}

}  // namespace

std::vector<ProofCase> proofCases(Engine& engine) {
  std::vector<ProofCase> cases;
  for (std::int32_t n = 1; n <= 15; ++n)
    cases.push_back({Mode::LEVEL, MConstants::OffCityEnv, n, "city " + std::to_string(n)});
  // The mountain levels share one numbering but lie in two scenes, so each number is looked up to
  // get its scene and label.
  for (std::int32_t n = 1; n <= 15; ++n) {
    const bool snow = MConstants::IsSnowMountainLevel(n);
    cases.push_back({Mode::MOUNTAIN_LEVELS, snow ? MConstants::MountainEnv : MConstants::MountainEnv6, n,
                     std::string(snow ? "snow " : "summer ") + std::to_string(n)});
  }
  cases.push_back({Mode::FREE, MConstants::FreeModeEnv, 1, "free roam"});  // the level number a session starts with

  // The parking starts: every child of the start group but the first.
  Registry::global().resetStatics();
  // Set after the reset and before the load, so the scene starts as a parking scene. It is loaded
  // here only to count its starts.
  MConstants::CurrentGameMode = Mode::TRUCK_PARKING;
  std::int32_t starts = 0;
  // An empty answer is taken as a successful load. In any other case the count stays 0 and the
  // single case below is used.
  if (engine.loadSceneNow(MConstants::PradoParking).empty() && LevelsManager::instance &&
      LevelsManager::instance->freeModeSpawnPoint) {
    starts = static_cast<std::int32_t>(LevelsManager::instance->freeModeSpawnPoint->childCount());
  }
  engine.log().clear();
  if (starts < 2) {
    // Keeps parking in the list when the starts could not be counted, so the problem shows as a
    // result of its own and not as a missing row.
    cases.push_back({Mode::TRUCK_PARKING, MConstants::PradoParking, 1, "parking 1"});
  } else {
    // The number is the child index itself, with child 0 left out: five children give parking 1 to
    // parking 4.
    for (std::int32_t r = 1; r < starts; ++r)
      cases.push_back({Mode::TRUCK_PARKING, MConstants::PradoParking, r, "parking " + std::to_string(r)});
  }
  Registry::global().resetStatics();
  return cases;
}

// Leaves the statics reset on each way out, so the next case does not inherit this one's flags.
// The engine itself is shared and keeps the last scene loaded.
ProofResult runProof(Engine& engine, const ProofCase& c, const ProofOptions& options) {
  ProofResult r = ProofRun(engine, c, options, true).run();
  Registry::global().resetStatics();
  const bool levels = c.mode == Mode::LEVEL || c.mode == Mode::MOUNTAIN_LEVELS;
  if (!r.passed || !levels) return r;
  // A lap level: once more without the profile owner, for the opponents.
  MConstants::CurrentGameMode = c.mode;
  MConstants::CurrentLevelNumber = c.number;
  bool laps = false;
  // Loaded once more only to see whether it is a lap level. The reset after the first run cleared
  // the mode and number, which is why they are set again first. A scene that does not load counts
  // as having no laps.
  if (engine.loadSceneNow(c.scene).empty()) {
    if (Level* level = LevelsManager::Current()) laps = ProofRun::isLapLevel(*level);
  }
  engine.log().clear();
  Registry::global().resetStatics();
  if (!laps) return r;
  const ProofResult opponents = ProofRun(engine, c, options, false).run();
  Registry::global().resetStatics();
  r.realSeconds += opponents.realSeconds;
  if (!opponents.passed) {
    r.passed = false;
    // The level as a whole fails when either run does. The first run's text stays in front, so the
    // table shows that the player's part was won.
    r.result += "; without a profile: " + opponents.result;
  } else {
    r.opponentsTime = opponents.opponentsTime;
  }
  return r;
}

std::string proofTable(const std::vector<ProofResult>& results) {
  std::ostringstream out;
  char line[2048];
  // At least 12 characters wide, and as wide as the longest label, so the columns line up.
  std::size_t width = 12;
  for (const ProofResult& r : results) width = std::max(width, r.label.size());
  const int w = static_cast<int>(width);
  std::snprintf(line, sizeof line, "%-*s %-6s %9s %9s %16s  %s\n", w, "Level", "Result", "Used", "Limit", "Margin",
                "Details");
  out << line;
  int failed = 0;
  double played = 0, real = 0;
  for (const ProofResult& r : results) {
    std::string limit = "-", margin = "-";
    // A limit of 0 means untimed and leaves a dash in both columns. With 120 s and 90 s used, the
    // margin is 30 s, or 25 %. A survival level shows its limit but no margin, since it is meant
    // to use all of it.
    if (r.timeLimit > 0) {
      limit = fixed(r.timeLimit) + " s";
      const double m = r.timeLimit - r.timeUsed;
      if (!r.survival) margin = fixed(m) + " s (" + fixed(100.0 * m / r.timeLimit, 0) + " %)";
    }
    std::string details = r.result;
    if (r.opponentsTime > 0) details += "; opponents raced alone finish in " + fixed(r.opponentsTime) + " s";
    // The widths must match the heading's: here the time takes 7 characters plus " s", which fills
    // the heading's 9.
    std::snprintf(line, sizeof line, "%-*s %-6s %7s s %9s %16s  %s\n", w, r.label.c_str(), r.passed ? "pass" : "FAIL",
                  fixed(r.timeUsed).c_str(), limit.c_str(), margin.c_str(), details.c_str());
    out << line;
    if (!r.passed) ++failed;
    played += r.timeUsed;
    real += r.realSeconds;
  }
  out << results.size() - static_cast<std::size_t>(failed) << " of " << results.size() << " passed; "
      << fixed(played, 0) << " s of play in " << fixed(real) << " s of run time\n";
  return out.str();
}

// Eight fields in a fixed order that decodeProofResult reads by position, so both must change
// together. Flags are written as 1 or 0 and times with three decimals, so a decoded time may
// differ from the original by up to half a millisecond.
std::string encodeProofResult(const ProofResult& r) {
  std::ostringstream out;
  out << escapeField(r.label) << '\t' << (r.passed ? 1 : 0) << '\t' << escapeField(r.result) << '\t'
      << fixed(r.timeUsed, 3) << '\t' << fixed(r.timeLimit, 3) << '\t' << (r.survival ? 1 : 0) << '\t'
      << fixed(r.opponentsTime, 3) << '\t' << fixed(r.realSeconds, 3);
  return out.str();
}

// False means the line is no result; `r` may then be partly filled and should not be used.
bool decodeProofResult(const std::string& line, ProofResult& r) {
  std::vector<std::string> f;
  std::string cur;
  for (char ch : line) {
    if (ch == '\t') {
      f.push_back(cur);
      cur.clear();
    } else if (ch != '\n') {
      cur += ch;
    }
  }
  // The last field has no tab behind it, so it is added after the loop. Empty fields are kept,
  // which leaves the positions right when a text is empty.
  f.push_back(cur);
  if (f.size() != 8) return false;
  try {
    r.label = f[0];
    // Anything but "1" reads as false, so a damaged flag cannot turn into a pass.
    r.passed = f[1] == "1";
    r.result = f[2];
    r.timeUsed = std::stod(f[3]);
    r.timeLimit = std::stod(f[4]);
    r.survival = f[5] == "1";
    r.opponentsTime = std::stod(f[6]);
    r.realSeconds = std::stod(f[7]);
  } catch (const std::exception&) {
    // std::stod throws on text that is no number or is out of range; both make the line invalid.
    return false;
  }
  return true;
}

}  // namespace qm
