// quillmoor benchmark [SCENE...] [--json FILE] [--plot FILE.png] [--quality N] [--headless]
//                     [--frames N] [--warmup N] [--size WxH] [--content-dir DIR] [--data-dir DIR]

#include "game_types.h"
#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "level/ReadyToGO.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/platform_types.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/quality.h"
#include "platform/ui/button.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/waypoint_route.h"
#include "platform/window/window.h"
#include "session/PlayerDataController.h"
#include "tools/Benchmark.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <sched.h>

namespace qm {
namespace {

using Mode = MConstants::GAME_MODES;
constexpr const char* kProfileOwner = "PlayerDataController";
constexpr const char* kProfileFile = "GameState.Gd";
constexpr double kMostLeadInSeconds = 30;  // game seconds a level may take to hand over the truck

// The player's data directory, when there is one to read the profile from.
std::optional<std::filesystem::path> playerDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "quillmoor";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "quillmoor";
  return std::nullopt;
}

// The quality the game would draw at for the player: the profile's High Quality
// switch (Ultra when on, Low when off, as the main menu sets it). The profile is
// read from a copy, so nothing of the player's is touched.
int profileQuality(const BenchmarkOptions& o) {
  const std::optional<std::filesystem::path> dir = o.dataDir ? o.dataDir : playerDataDir();
  ScratchDir scratch("benchmark-profile");
  std::error_code ec;
  if (dir && std::filesystem::is_regular_file(*dir / kProfileFile, ec))
    std::filesystem::copy_file(*dir / kProfileFile, scratch.path / kProfileFile, ec);
  Registry::global().resetStatics();
  Engine engine(toolEngineConfig(o.contentDir, scratch.path));
  bool high = false;
  try {
    engine.instantiate(engine.templateAsset(kProfileOwner));
    if (PlayerDataController::Instance) high = PlayerDataController::Instance->playerData.isHighQuality;
  } catch (const std::exception&) {
    // No profile owner in this content: a new profile's default.
  }
  engine.log().clear();
  Registry::global().resetStatics();
  return high ? 5 : 1;
}

// Drives one scene the same way every run: the level's own start, then the
// player's truck on its autopilot along the level's proof route.
class Drive {
 public:
  Drive(Engine& engine, const BenchmarkScene& scene) : engine_(engine), scene_(scene) {}

  // Loads the scene as the game would start it; the error text, empty on success.
  std::string load() {
    Registry::global().resetStatics();
    MConstants::CurrentGameMode = scene_.mode;
    MConstants::CurrentLevelNumber = scene_.level;
    engine_.random().reseed(1);
    if (!scene_.menu) {
      try {
        SceneObject& owner = engine_.instantiate(engine_.templateAsset(kProfileOwner));
        engine_.keepAcrossLoads(owner);
        if (PlayerDataController::Instance) PlayerDataController::Instance->playerData.CurrentSelectedVehicle = 1;
      } catch (const std::exception& e) {
        note_ = std::string("no profile owner (") + e.what() + ")";
      }
    }
    return engine_.loadSceneNow(benchmarkSceneFile(scene_));
  }

  // Before each frame: what a player's hand would do at this point.
  void beforeFrame() {
    if (scene_.menu) {
      if (note_.empty()) note_ = "the menu, untouched";
      return;
    }
    if (driving_ || gaveUp_) return;
    // The mission panel's start button, pressed once the panel takes it (parking
    // starts itself after its intro shot).
    if (!MConstants::isGameStarted && scene_.mode != Mode::TRUCK_PARKING && engine_.clock().frameCount > 0) pressStart();
    if (!MConstants::isGameStarted) return;
    PlayerVehicleSpawner* spawner = PlayerVehicleSpawner::instance.get();
    SceneObject* truck = spawner && spawner->player ? spawner->player.get() : nullptr;
    if (!truck) return giveUp("no player truck was spawned");
    auto* vehicle = truck->getComponentInChildren<VehicleController>(true);
    auto* autopilot = truck->getComponentInChildren<AIDriver>(true);
    if (!vehicle || !autopilot) return giveUp("the player truck has no autopilot");
    if (!vehicle->canControl) return;  // an intro shot still has it
    SceneObject* route = findRoute();
    if (!route || !route->getComponent<WaypointRoute>()) return giveUp("no proof route; the truck stands");
    autopilot->followRoute(Ref<SceneObject>(route));
    driving_ = true;
    char at[32];
    std::snprintf(at, sizeof at, "%.2f", engine_.time());
    note_ = "autopilot along '" + route->path() + "' from " + at + " s of game time";
  }

  // Whether the drive is what it will be for the rest of the run: the truck on its
  // way, or the menu, or no drive to be had.
  bool underWay() const { return scene_.menu || driving_ || gaveUp_; }
  void noStart(double seconds) {
    giveUp("the level had not started after " + std::to_string(static_cast<int>(seconds)) + " s; the truck stands");
  }

  const std::string& note() const { return note_; }

 private:
  Engine& engine_;
  BenchmarkScene scene_;
  bool driving_ = false, gaveUp_ = false;
  std::string note_;

  void giveUp(const std::string& why) {
    gaveUp_ = true;
    note_ = why;
  }

  void pressStart() {
    ReadyToGO* ready = engine_.findObjectOfType<ReadyToGO>(true);
    if (!ready || !ready->MissionInfo) return;
    for (Button* b : ready->MissionInfo->getComponentsInChildren<Button>(true)) {
      for (const Binding& binding : b->onClick) {
        if (binding.operation == "StartGame") {
          b->click();
          return;
        }
      }
    }
  }

  SceneObject* findRoute() {
    switch (scene_.mode) {
      case Mode::LEVEL:
      case Mode::MOUNTAIN_LEVELS: {
        Level* level = LevelsManager::Current();
        return level ? level->object().findChild("ProofRoute") : nullptr;
      }
      case Mode::FREE: return engine_.find("ProofRoute");
      case Mode::TRUCK_PARKING: {
        LevelsManager* levels = LevelsManager::instance.get();
        if (!levels || !levels->freeModeSpawnPoint) return nullptr;
        SceneObject& starts = *levels->freeModeSpawnPoint;
        const std::int32_t n = MConstants::CurrentLevelNumber;
        if (n < 0 || static_cast<std::size_t>(n) >= starts.childCount()) return nullptr;
        return starts.child(static_cast<std::size_t>(n)).findChild("ProofRoute");
      }
    }
    return nullptr;
  }
};

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
    }
  }
  return "";
}

unsigned usableThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&set));
}

// Plays one scene's warm-up and counted frames; empty figures with `error` set when
// the scene could not be loaded.
SceneFigures runScene(const BenchmarkOptions& o, const BenchmarkScene& scene, int quality, Window& window,
                      const std::filesystem::path& dataDir, std::string& error) {
  Engine engine(toolEngineConfig(o.contentDir, dataDir));
  setQualityLevel(engine, quality);
  GlRenderer renderer(engine);
  Drive drive(engine, scene);
  if (const std::string e = drive.load(); !e.empty()) {
    error = "scene '" + benchmarkSceneFile(scene) + "' was not loaded: " + e;
    engine.log().clear();
    Registry::global().resetStatics();
    return {};
  }
  std::vector<FrameSample> samples;
  samples.reserve(static_cast<std::size_t>(o.frames));
  PassLoad shadow, view, minimap;  // sums over the counted frames
  std::size_t errors = 0;
  std::string firstError;
  auto noteErrors = [&] {
    for (const LogEntry& e : engine.log().entries()) {
      if (e.level != LogLevel::Error) continue;
      if (firstError.empty()) firstError = e.text;
      ++errors;
    }
    engine.log().clear();
  };
  // The lead-in, simulated but not drawn: the level's start (its countdown, an
  // intro shot) until the truck is on its way.
  const double leadInEnd = engine.time() + kMostLeadInSeconds;
  while (!drive.underWay()) {
    if (engine.time() >= leadInEnd) {
      drive.noStart(kMostLeadInSeconds);
      break;
    }
    drive.beforeFrame();
    engine.frame(o.frameDt);
    noteErrors();
  }
  window.pollEvents();
  using Timer = std::chrono::steady_clock;
  for (int i = 0; i < o.warmup + o.frames; ++i) {
    const Timer::time_point began = Timer::now();
    window.pollEvents();
    drive.beforeFrame();
    engine.frame(o.frameDt);
    // The run holds its quality, whatever the scene's settings would pick.
    engine.device().qualityLevel = quality;
    window.drawFrame(engine, renderer, true);
    const double total = std::chrono::duration<double, std::milli>(Timer::now() - began).count();
    noteErrors();
    if (i < o.warmup) continue;
    const FrameCost& c = engine.frameCost();
    samples.push_back({total, c.logic * 1000, c.physics * 1000, c.draw * 1000, c.present * 1000});
    const RenderStats& r = renderer.stats();
    for (auto [to, from] : {std::pair{&shadow, &r.shadow}, {&view, &r.view}, {&minimap, &r.minimap}}) {
      to->drawCalls += from->drawCalls;
      to->triangles += static_cast<double>(from->triangles);
      to->vertices += static_cast<double>(from->vertices);
    }
  }
  SceneFigures f = summarizeFrames(scene.key, samples);
  for (auto [to, from] : {std::pair{&f.shadow, &shadow}, {&f.view, &view}, {&f.minimap, &minimap}}) {
    const double n = std::max<double>(1, static_cast<double>(samples.size()));
    *to = {from->drawCalls / n, from->triangles / n, from->vertices / n};
  }
  f.file = benchmarkSceneFile(scene);
  f.drawCalls = renderer.stats().drawCalls;
  f.drive = drive.note();
  if (errors > 0) f.drive += "; " + std::to_string(errors) + " error(s) logged, the first: " + firstError;
  engine.log().clear();
  Registry::global().resetStatics();
  return f;
}

bool writeText(const std::filesystem::path& file, const std::string& text) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && wrote;
}

}  // namespace

int benchmarkCommand(const std::vector<std::string>& args) {
  const BenchmarkOptions o = parseBenchmarkOptions(args);
  registerPlatformTypes();
  registerGameTypes();
  const int quality = o.quality ? *o.quality : profileQuality(o);

  WindowOptions wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.resizable = false;
  wo.vsync = false;
  wo.offscreen = o.offscreen;
  wo.allowOffscreenFallback = true;
  wo.title = "Quillmoor benchmark";
  std::string why;
  std::unique_ptr<Window> window = Window::open(wo, why);
  if (!window) {
    std::fprintf(stderr, "quillmoor: benchmark: cannot draw: %s\n", why.c_str());
    return 1;
  }

  MachineInfo m;
  const std::string context = GlRenderer::describeContext();
  const std::size_t cut = context.rfind(", OpenGL ");
  m.glRenderer = cut == std::string::npos ? context : context.substr(0, cut);
  m.glVersion = cut == std::string::npos ? "" : context.substr(cut + 9);
  m.videoDriver = window->videoDriver();
  m.cpu = cpuModel();
  m.cpuThreads = std::thread::hardware_concurrency();
  m.usableThreads = usableThreads();
  if (const char* lp = std::getenv("LP_NUM_THREADS")) m.lpNumThreads = lp;
  window->drawableSize(m.width, m.height);
  m.quality = quality;
  const std::vector<std::string> names = Device{}.qualityNames;
  if (quality >= 0 && static_cast<std::size_t>(quality) < names.size()) m.qualityName = names[static_cast<std::size_t>(quality)];
  m.gameVersion = gameVersion();
  m.frameDt = o.frameDt;
  m.frames = o.frames;
  m.warmup = o.warmup;

  std::vector<SceneFigures> figures;
  int status = 0;
  ScratchDir scratch("benchmark");
  for (const BenchmarkScene& scene : o.scenes) {
    std::fprintf(stderr, "benchmark: %s ...\n", scene.key.c_str());
    // Each scene starts from a new profile of its own.
    const std::filesystem::path dir = scratch.path / scene.key;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    SceneFigures f = runScene(o, scene, quality, *window, dir, error);
    if (!error.empty()) {
      std::fprintf(stderr, "quillmoor: benchmark: %s: %s\n", scene.key.c_str(), error.c_str());
      status = 1;
      continue;
    }
    figures.push_back(std::move(f));
  }
  std::fputs(benchmarkTable(m, figures).c_str(), stdout);
  std::fflush(stdout);
  if (o.json && !writeText(*o.json, benchmarkJson(m, figures))) {
    std::fprintf(stderr, "quillmoor: benchmark: the JSON file '%s' was not written\n", o.json->string().c_str());
    status = 1;
  }
  if (o.plot && !writeFrameTimePlot(*o.plot, figures, o.contentDir)) {
    std::fprintf(stderr, "quillmoor: benchmark: the plot '%s' was not written\n", o.plot->string().c_str());
    status = 1;
  }
  // The window stays open until the process ends: Mesa keeps some buffers past the
  // teardown of a multisampled context, and with its driver unloaded the sanitizer
  // runs' leak checker could no longer tell they are the driver's.
  static Window* const keptOpen = window.release();
  (void)keptOpen;
  return status;
}

}  // namespace qm
