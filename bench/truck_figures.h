#pragma once
// The driving of a truck template in figures, measured headless on the flat test
// ground (tests/data/scenes/PhysFlat.json) and the 30 % grade (PhysGrade.json) with
// the game clock. Shared by the figures benchmark and the handling tests.
//
// Units: km/h, m, s, g (9.81 m/s^2), degrees.

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/trigger_probe.h"
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace qm::truck_figures {

constexpr double kStep = 0.02;         // s of game time per frame
constexpr float kG = 9.81f;            // m/s^2
constexpr float kSnowGrip = 0.5f;      // surfaceGrip of the snow ground in the game's scenes
constexpr float kFullPayload = 3000;   // kg: a full load of garbage

struct Figures {
  double reachSeconds = 0;     // at full throttle to 2.5 km/h under the top speed
  double topSpeed = 0;         // km/h 2 s after that
  double brakingMetres = 0;    // from there to a stop
  double climbSeconds = 0;     // from a standstill to the top of the grade
  double limitAsphalt = 0;     // g: most sideways acceleration, full lock, speed rising
  double limitSnow = 0;        // the same on snow
  double rollAtLimit = 0;      // degrees of body roll at the asphalt limit
  double rollAt04g = 0;        // degrees of body roll at 0.4 g sideways
  double lockSpeedChange = 0;  // km/h gained over 6 s of full lock and full throttle from 55 km/h
  double pullAwayRoll = 0;     // degrees: the largest roll in 5 s of pulling away straight
  double to50Empty = 0;        // s from a standstill to 50 km/h, empty
  double to50Full = 0;         // and with a full load
  double brake50Empty = 0;     // m braking from 50 km/h to a stop, empty
  double brake50Full = 0;      // and full
};

inline std::unique_ptr<Engine> engineWithScene(const std::string& scene) {
  EngineConfig cfg;
  cfg.contentDir = QM_DEFAULT_CONTENT_DIR;
  cfg.dataDir = std::filesystem::temp_directory_path() / ("quillmoor-truck-figures-" + std::to_string(getpid()));
  auto engine = std::make_unique<Engine>(cfg);
  std::ifstream in(std::filesystem::path(QM_TEST_DATA_DIR) / "scenes" / (scene + ".json"));
  std::stringstream text;
  text << in.rdbuf();
  if (const std::string error = engine->loadSceneFromValue(scene, Value::parseJson(text.str())); !error.empty())
    throw std::runtime_error(error);
  return engine;
}

inline VehicleController& spawn(Engine& engine, const std::string& templ, Vec3 at) {
  SceneObject& truck = engine.instantiate(engine.templateAsset(templ), at, Quat(1, 0, 0, 0));
  auto* v = truck.getComponent<VehicleController>();
  v->allowDrivingInput = true;
  return *v;
}

template <class F>
double runUntil(Engine& engine, double seconds, F done) {
  const double start = engine.time();
  while (engine.time() - start < seconds && !done()) engine.frame(kStep);
  return engine.time() - start;
}

// Body roll, degrees, right side down positive.
inline float rollDegrees(const SceneObject& truck) {
  const Vec3 right = truck.right(), up = truck.up();
  return glm::degrees(std::atan2(-right.y, up.y));
}

// A truck on the flat ground, settled on its wheels, with `payload` kg aboard.
struct Run {
  std::unique_ptr<Engine> engine;
  VehicleController* v = nullptr;
  Run(const std::string& templ, float payload, float surface = 1.0f, Vec3 at = Vec3(0, 0.3f, 100)) {
    engine = engineWithScene("PhysFlat");
    if (auto* ground = engine->find("Ground")->getComponent<BoxCollider>()) ground->surfaceGrip = surface;
    v = &spawn(*engine, templ, at);
    v->payload = payload;
    v->semiAutomaticGear = true;
    for (int i = 0; i < 100; ++i) engine->frame(kStep);
  }
  Input& input() { return engine->input(); }
  float speed() const { return v->speed(); }
  RigidBody& body() const { return *v->rigidBody(); }
  // Full throttle until `kmh`; the time it took.
  double reach(float kmh, double limit = 60) {
    input().setAxis("Throttle", 1);
    const double t = runUntil(*engine, limit, [&] { return speed() >= kmh; });
    input().setAxis("Throttle", 0);
    return t;
  }
  // Full brake to a stop; the distance it took.
  double brakeToStop() {
    const Vec3 from = v->object().position();
    input().setAxis("Brake", 1);
    runUntil(*engine, 30, [&] { return std::abs(speed()) < 0.2f; });
    input().setAxis("Brake", 0);
    return glm::length(v->object().position() - from);
  }
};

// Sideways acceleration over the last second (g) at 40 km/h held by the throttle,
// with the steering wound from straight ahead to full lock over 20 s: the largest
// reached, the roll there, and the roll where 0.4 g was passed.
struct Limit {
  double g = 0, rollAtLimit = 0, rollAt04g = 0;
};
inline Limit sidewaysLimit(const std::string& templ, float surface) {
  Run r(templ, 0, surface);
  constexpr float kSpeed = 40;
  r.reach(kSpeed);
  constexpr int kWindow = 50;  // steps in a second
  float history[kWindow] = {};
  float sum = 0;
  Limit out;
  bool passed04 = false;
  for (int i = 0; i < 20 * kWindow; ++i) {
    r.input().setAxis("Steering", static_cast<float>(i) / (20 * kWindow));
    r.input().setAxis("Throttle", std::clamp((kSpeed - r.speed()) / 3.0f, 0.0f, 1.0f));
    r.engine->frame(kStep);
    const RigidBody& b = r.body();
    const Vec3 vel = b.velocity();
    const float lateral = std::abs(b.angularVelocity().y) * std::sqrt(vel.x * vel.x + vel.z * vel.z) / kG;
    sum += lateral - history[i % kWindow];
    history[i % kWindow] = lateral;
    if (i < kWindow) continue;
    const double g = sum / kWindow;
    const double roll = std::abs(rollDegrees(r.v->object()));
    if (!passed04 && g >= 0.4) {
      passed04 = true;
      out.rollAt04g = roll;
    }
    if (g > out.g) {
      out.g = g;
      out.rollAtLimit = roll;
    }
  }
  return out;
}

inline Figures measure(const std::string& templ) {
  Figures f;
  {
    auto engine = engineWithScene("PhysFlat");
    VehicleController& v = spawn(*engine, templ, Vec3(0, 0.3f, -190));
    v.semiAutomaticGear = true;
    for (int i = 0; i < 100; ++i) engine->frame(kStep);
    engine->input().press(Key::W);
    f.reachSeconds = runUntil(*engine, 80, [&] { return v.speed() >= v.maxSpeed - 2.5f; });
    for (int i = 0; i < 100; ++i) engine->frame(kStep);
    f.topSpeed = v.speed();
    engine->input().release(Key::W);
    engine->input().press(Key::S);
    const Vec3 from = v.object().position();
    runUntil(*engine, 20, [&] { return std::abs(v.speed()) < 0.2f; });
    f.brakingMetres = glm::length(v.object().position() - from);
  }
  {
    auto engine = engineWithScene("PhysGrade");
    VehicleController& v = spawn(*engine, templ, Vec3(0, 0.3f, -8));
    for (int i = 0; i < 100; ++i) engine->frame(kStep);
    engine->input().press(Key::W);
    auto* top = engine->find("Top")->getComponent<TriggerProbe>();
    f.climbSeconds = runUntil(*engine, 120, [&] { return top->enters > 0; });
    (void)v;
  }
  const Limit asphalt = sidewaysLimit(templ, 1.0f);
  f.limitAsphalt = asphalt.g;
  f.rollAtLimit = asphalt.rollAtLimit;
  f.rollAt04g = asphalt.rollAt04g;
  f.limitSnow = sidewaysLimit(templ, kSnowGrip).g;
  {
    Run r(templ, 0, 1.0f, Vec3(0, 0.3f, -190));
    r.input().setAxis("Throttle", 1);
    float worst = 0;
    runUntil(*r.engine, 5, [&] {
      worst = std::max(worst, std::abs(rollDegrees(r.v->object())));
      return false;
    });
    f.pullAwayRoll = worst;
  }
  {
    Run r(templ, 0, 1.0f, Vec3(0, 0.3f, 100));
    r.reach(55);
    const float start = r.speed();
    r.input().setAxis("Throttle", 1);
    r.input().setAxis("Steering", 1);
    runUntil(*r.engine, 6, [] { return false; });
    f.lockSpeedChange = r.speed() - start;
  }
  for (const bool full : {false, true}) {
    Run r(templ, full ? kFullPayload : 0, 1.0f, Vec3(0, 0.3f, -190));
    const double t = r.reach(50);
    const double m = r.brakeToStop();
    (full ? f.to50Full : f.to50Empty) = t;
    (full ? f.brake50Full : f.brake50Empty) = m;
  }
  return f;
}

}  // namespace qm::truck_figures
