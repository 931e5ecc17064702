// A free-roam world at full size: 40 bin stops with their loader cut-scenes, 4
// junkyard drop-off points, 20 fuel pickups and 100 obstacles, with the truck on
// autopilot round a loop that passes beside the stops. Measures one 60 Hz frame of the
// game's components plus physics.
//
// Target: under 1 ms per frame on one core.

#include "level/PlayerVehicleSpawner.h"
#include "platform/core/engine.h"
#include "platform/platform_types.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/waypoint_route.h"
#include "session/MConstants.h"
#include "session/game_types.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace qm {
namespace {

// "Name" followed by a number (built without operator+, which trips a false
// -Wrestrict warning in g++ 12 at -O2).
std::string numbered(const char* name, int i) {
  std::string out(name);
  out.append(std::to_string(i));
  return out;
}

Value vec(double x, double y, double z) { return Value(Value::Array{Value(x), Value(y), Value(z)}); }

Value comp(const char* type) {
  Value c = Value::object();
  c.set("type", type);
  return c;
}

// The size is the full extent of the box, centred on its object. A trigger reports what passes
// through it; a false flag makes the box solid.
Value box(double sx, double sy, double sz, bool trigger) {
  Value c = comp("BoxCollider");
  c.set("size", vec(sx, sy, sz));
  c.set("isTrigger", trigger);
  return c;
}

// Components and children start as empty arrays, and callers replace the ones they need with
// set(). A child's position is relative to its parent.
Value named(const std::string& name, Value position) {
  Value o = Value::object();
  o.set("name", name);
  o.set("position", std::move(position));
  o.set("components", Value::array());
  o.set("children", Value::array());
  return o;
}

// A bin stop on the loop: the trigger volume, the ring marker and a loader
// cut-scene with its arm driver.
Value binStop(int i, double x, double z) {
  // This path has to match the place world() gives the stop, as a child of "World". The components
  // below find their objects through it, so renaming either end breaks the references.
  const std::string path = numbered("World/Stop", i);
  Value o = named(numbered("Stop", i), vec(x, 1.5, z));
  o.set("tag", "BinStop");
  Value pick = comp("PickPassengers");
  pick.set("instance", path);
  pick.set("innerCam", path + "/Loader/Cam");
  o.find("components");
  Value goods = comp("GoodsBehaviourController");
  goods.set("loadItemList", Value(Value::Array{Value(path + "/Loader")}));
  goods.set("unloadItemList", Value(Value::Array{Value(path + "/Loader")}));
  // The box is 3 high and centred at y = 1.5, so it reaches from the ground at 0 up to 3.
  Value& comps = o.set("components", Value(Value::Array{pick, box(6, 3, 8, true), comp("MeshRenderer"), goods}));
  (void)comps;
  Value loader = named("Loader", vec(0, 0, 0));
  // The loader starts hidden together with its children, so the cut-scenes are present at all 40
  // stops without being on show from the first frame.
  loader.set("shown", false);
  Value start = comp("GarbageStart");
  // AnimBin and TempBin stand on the same spot, (2, 0, 0), but AnimBin starts hidden and TempBin
  // does not. GarbageStart gets both, while the collector further down gets only AnimBin.
  start.set("dustbin", path + "/Loader/AnimBin");
  start.set("tempDustbin", path + "/Loader/TempBin");
  loader.set("components", Value(Value::Array{start}));
  Value truck = named("TruckModel", vec(0, 0, 0));
  Value collector = comp("GarbageCollector");
  collector.set("dustBin", path + "/Loader/AnimBin");
  truck.set("components", Value(Value::Array{comp("Animator"), collector}));
  Value animBin = named("AnimBin", vec(2, 0, 0));
  animBin.set("shown", false);
  Value binAnimator = comp("Animator");
  binAnimator.set("enabled", false);
  animBin.set("components", Value(Value::Array{binAnimator}));
  Value cam = named("Cam", vec(0, 3, -6));
  cam.set("components", Value(Value::Array{comp("Camera")}));
  loader.set("children", Value(Value::Array{named("TempBin", vec(2, 0, 0)), animBin, truck, cam}));
  // The Bin's -1.5 cancels the stop's height of 1.5 and puts it at ground level.
  o.set("children", Value(Value::Array{named("Bin", vec(4, -1.5, 0)), loader}));
  return o;
}

// Builds the complete scene as one document: ground, session, route, world, HUD and camera.
// Components refer to objects by their path in this tree, so moving or renaming an object means
// updating the paths that point to it.
Value world() {
  Value objects = Value::array();
  // Centred at -1 and 2 thick, so the top surface is at y = 0. It reaches 400 from the centre,
  // well beyond the outer rocks at 240.
  Value ground = named("Ground", vec(0, -1, 0));
  ground.set("tag", "Land");
  ground.set("components", Value(Value::Array{box(800, 2, 800, false)}));
  objects.push(ground);

  Value session = named("Session", vec(0, 0, 0));
  Value levels = comp("LevelsManager");
  levels.set("Levels", Value(Value::Array{Value("Session/Level")}));
  levels.set("FreeLevelsPoints", Value(Value::Array{Value("Session/Start")}));
  levels.set("freeModeSpawnPoint", "Session/Starts");
  Value spawner = comp("PlayerVehicleSpawner");
  // The only vehicle on offer, so the benchmark knows which truck it will get. The template is
  // named here and comes from the content directory set in BM_FreeRoamFrame.
  spawner.set("selectableVehicles", Value(Value::Array{[] {
                Value t = Value::object();
                t.set("template", "PhysTruck");
                return t;
              }()}));
  session.set("components", Value(Value::Array{levels, comp("CheckPointController"), spawner}));
  Value level = named("Level", vec(0, 0, 0));
  level.set("shown", false);
  level.set("components", Value(Value::Array{comp("Level")}));
  Value starts = named("Starts", vec(0, 0, 0));
  starts.set("children", Value(Value::Array{named("S0", vec(0, 0, 0)), named("S1", vec(0, 0, 0))}));
  // Session/Start lies 20 m before P0, at (150, 0, 0), in the direction the route runs, and about
  // 1.3 m outside the circle.
  session.set("children", Value(Value::Array{level, named("Start", vec(150, 0, -20)), starts}));
  objects.push(session);

  // The loop: a circle of radius 150; stops on it, pickups beside it, obstacles well off it.
  Value worldObj = named("World", vec(0, 0, 0));
  Value children = Value::array();
  Value route = named("Route", vec(0, 0, 0));
  Value points = Value::array();
  // Filled in step with points: this array holds the waypoint objects, the other their paths in
  // driving order.
  Value routePoints = Value::array();
  for (int i = 0; i < 24; ++i) {
    // 24 points are 15 degrees apart, so neighbours are about 39 m from each other. P0 is at (150,
    // 0, 0) and P6 at (0, 0, 150).
    const double a = 2 * 3.14159265358979 * i / 24;
    routePoints.push(named(numbered("P", i), vec(150 * std::cos(a), 0, 150 * std::sin(a))));
    points.push(Value(numbered("Route/P", i)));
  }
  Value wp = comp("WaypointRoute");
  // A closed route never runs out, however many frames the benchmark library asks for.
  wp.set("loop", true);
  wp.set("points", points);
  route.set("components", Value(Value::Array{wp}));
  route.set("children", routePoints);
  objects.push(route);
  for (int i = 0; i < 40; ++i) {
    // The half step puts the first stop at 4.5 degrees and the rest 9 degrees apart. The boxes are
    // not turned to face the road, but their corners reach only 5 m from the centre, so they stay
    // at least 17 m outside the loop.
    const double a = 2 * 3.14159265358979 * (i + 0.5) / 40;
    // Beside the road: the truck keeps driving while every stop waits for it.
    children.push(binStop(i, 172 * std::cos(a), 172 * std::sin(a)));
  }
  for (int i = 0; i < 4; ++i) {
    // A quarter turn apart, shifted by 0.3 rad (about 17 degrees), and 50 m inside the loop.
    const double a = 2 * 3.14159265358979 * i / 4 + 0.3;
    Value drop = named(numbered("Drop", i), vec(100 * std::cos(a), 1.5, 100 * std::sin(a)));
    Value cp = comp("CheckPoint");
    cp.set("isFinishPoint", true);
    drop.set("components", Value(Value::Array{cp, box(8, 3, 8, true)}));
    children.push(drop);
  }
  for (int i = 0; i < 20; ++i) {
    // At radius 158 a 2 m box comes no nearer than about 156.6 to the centre, so a truck that
    // keeps to the loop passes beside it.
    const double a = 2 * 3.14159265358979 * i / 20 + 0.1;
    Value fuel = named(numbered("Fuel", i), vec(158 * std::cos(a), 1, 158 * std::sin(a)));
    Value ft = comp("FuelTrigger");
    ft.set("FuelPoint", numbered("World/Fuel", i));
    fuel.set("tag", "Fuel");
    fuel.set("components", Value(Value::Array{ft, box(2, 2, 2, true)}));
    children.push(fuel);
  }
  for (int i = 0; i < 100; ++i) {
    const double a = 2 * 3.14159265358979 * i / 100;
    // Odd rocks stand at 60 and even ones at 240, which leaves 90 m between either ring and the
    // loop.
    const double r = i % 2 ? 60 : 240;
    Value rock = named(numbered("Rock", i), vec(r * std::cos(a), 1, r * std::sin(a)));
    rock.set("tag", "hurdle");
    rock.set("components", Value(Value::Array{comp("HurdleCollider"), box(2, 2, 2, false), comp("MeshRenderer")}));
    children.push(rock);
  }
  worldObj.set("children", children);
  objects.push(worldObj);

  Value hud = named("HUD", vec(0, 0, 0));
  Value hudManager = comp("HudMenuManager");
  // The HUD paths name the children added below; Pick carries an Image, Load and Clock each a
  // Text.
  hudManager.set("pickProgress", "HUD/Pick");
  Value amount = comp("GarbageAmount");
  amount.set("garbageAmount", "HUD/Load");
  Value timer = comp("Timer");
  timer.set("timerLabel", "HUD/Clock");
  hud.set("components", Value(Value::Array{hudManager, timer, amount, comp("GarbageInfo")}));
  Value pick = named("Pick", vec(0, 0, 0));
  pick.set("components", Value(Value::Array{comp("Image")}));
  Value load = named("Load", vec(0, 0, 0));
  load.set("components", Value(Value::Array{comp("Text")}));
  Value clock = named("Clock", vec(0, 0, 0));
  clock.set("components", Value(Value::Array{comp("Text")}));
  hud.set("children", Value(Value::Array{pick, load, clock}));
  objects.push(hud);

  Value cam = named("MainCamera", vec(0, 5, 0));
  cam.set("tag", "MainCamera");
  cam.set("components", Value(Value::Array{comp("Camera"), comp("VehicleCamera")}));
  objects.push(cam);

  Value doc = Value::object();
  doc.set("objects", objects);
  return doc;
}

void BM_FreeRoamFrame(benchmark::State& state) {
  registerPlatformTypes();
  registerGameTypes();
  // MConstants is static and outlives an engine, so values left by an earlier benchmark are
  // cleared first. The mode is set before the scene loads, so the components start in free roam.
  MConstants::ResetToStartValues();
  MConstants::CurrentGameMode = MConstants::GAME_MODES::FREE;
  EngineConfig cfg;
  cfg.contentDir = QM_TEST_DATA_DIR;
  Engine engine(cfg);
  if (const std::string error = engine.loadSceneFromValue("BenchFreeRoam", world()); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The spawner's player is looked up only after this first frame has run.
  engine.frame(1.0 / 60.0);
  MConstants::isGameStarted = true;
  // A missing spawner, a missing truck and a truck without an AIDriver all end in the same skip
  // below.
  SceneObject* truck = PlayerVehicleSpawner::instance ? PlayerVehicleSpawner::instance->player.get() : nullptr;
  auto* driver = truck ? truck->getComponent<AIDriver>() : nullptr;
  if (!driver) {
    state.SkipWithError("no truck");
    return;
  }
  driver->followRoute(Ref<SceneObject>(engine.find("Route")));
  driver->startDriving();
  // 120 frames are 2 s of game time.
  for (int i = 0; i < 120; ++i) engine.frame(1.0 / 60.0);  // up to speed
  const Vec3 before = truck->position();
  std::int64_t frames = 0;
  for (auto _ : state) {
    engine.frame(1.0 / 60.0);
    ++frames;
  }
  // Stops, drop-off points, fuel pickups, rocks and the ground: 165. The sum is written by hand
  // and leaves out the truck, so it has to follow the counts in world().
  state.counters["objects_with_colliders"] = 40 + 4 + 20 + 100 + 1;
  // Proof that the truck drove: its speed at the end (km/h).
  if (auto* v = truck->getComponent<VehicleController>()) state.counters["truck_kmh"] = v->speed();
  (void)before;
  // Game time covered by the timed loop alone: 600 frames give 10 s, and the warm-up is not
  // counted.
  state.counters["game_seconds"] = static_cast<double>(frames) / 60.0;
}
BENCHMARK(BM_FreeRoamFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
