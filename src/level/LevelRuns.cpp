/*
 * Records a numbered level from levelStarted to levelEnded and plays the stored best run back as a
 * ghost. The run in progress sits in one shared Run: the recorder, the level's key, the start
 * time, and the ghost with its track. levelStarted clears the old run before it fills the new one,
 * frame moves the ghost by the engine clock, and levelEnded writes the files and sets the times
 * that lastEnd returns. Those times last until the next start, the next end or sceneEnded. Replay
 * files that fail to read or write are caught here and don't stop the level.
 */
#include "level/LevelRuns.h"

#include "level/PlayerVehicleSpawner.h"
#include "level/Timer.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/render/mesh_renderer.h"
#include "platform/replay/replay.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace qm {

namespace {

using Mode = MConstants::GAME_MODES;

constexpr const char* kGhostMaterial = "ghost";

// Mode and level are copied at the start, so the files are named for the level that was recorded,
// whatever MConstants holds when they are written.
struct Run {
  std::unique_ptr<ReplayRecorder> recorder;
  Mode mode = Mode::LEVEL;
  std::int32_t level = 0;
  double start = 0;
  // The ghost: the best run's path from the level's start.
  std::vector<TrackSample> track;
  double sampleSeconds = 0.1;
  Ref<SceneObject> ghost;
};

// This lives as long as the process and so outlasts a scene: the recorder and the ghost must be
// let go in sceneEnded.
Run& run() {
  static Run r;
  return r;
}

bool numbered(Mode m) { return m == Mode::LEVEL || m == Mode::MOUNTAIN_LEVELS; }

std::string modeName(Mode m) { return enumInfo(typeid(Mode)).nameOf(static_cast<std::int64_t>(m)); }

// A copy of the truck's looks (its meshes, nothing that moves or collides) in the
// ghost's material.
SceneObject& makeGhost(Engine& engine, const SceneObject& truck) {
  SceneObject& root = engine.createObject("Ghost");
  const Vec3 rootPos = truck.position();
  // The copies all hang directly under the ghost's root, so each part's world position and
  // rotation are turned into the truck's own frame, which folds any nesting into one local
  // transform.
  const Quat rootInv = glm::inverse(truck.rotation());
  for (MeshRenderer* r : truck.getComponentsInChildren<MeshRenderer>()) {
    const SceneObject& part = r->object();
    SceneObject& copy = engine.createObject(part.name(), &root);
    copy.setLocalPosition(rootInv * (part.position() - rootPos));
    copy.setLocalRotation(rootInv * part.rotation());
    Vec3 scale(1, 1, 1);
    // Multiplies the scales from the part up to, but not including, the truck: a part at 2 under a
    // parent at 0.5 comes out at 1.
    for (const SceneObject* o = &part; o && o != &truck; o = o->parent()) scale *= o->localScale();
    copy.setLocalScale(scale);
    auto& mesh = copy.addComponent<MeshRenderer>();
    mesh.mesh = r->mesh;
    mesh.size = r->size;
    mesh.offset = r->offset;
    mesh.castShadows = false;
    mesh.material = kGhostMaterial;
  }
  return root;
}

}  // namespace

std::filesystem::path LevelRuns::folder(const Engine& engine) { return engine.dataDirectory() / "replays"; }

std::filesystem::path LevelRuns::file(const Engine& engine, Mode mode, std::int32_t level, bool best) {
  // The best run of level 7 in mode LEVEL is LEVEL-7-best.qmr in the replay folder.
  return folder(engine) / (modeName(mode) + "-" + std::to_string(level) + (best ? "-best.qmr" : "-last.qmr"));
}

// The setting as last read or set (the console reads it without a file's cost).
static bool lastGhostsShown = true;
static bool keepRuns = false;
static std::string keptVersion;
static std::optional<LevelRuns::EndTimes> lastEndTimes;

void LevelRuns::setKeeping(bool on, const std::string& gameVersion) {
  keepRuns = on;
  keptVersion = gameVersion;
}

bool LevelRuns::keeping() { return keepRuns; }

bool LevelRuns::ghostsShown(const Engine& engine) {
  std::ifstream in(folder(engine) / "ghosts");
  std::string word;
  // A missing or empty file, or any word but "off", means shown.
  lastGhostsShown = !(in >> word) || word != "off";
  return lastGhostsShown;
}

void LevelRuns::setGhostsShown(const Engine& engine, bool shown) {
  lastGhostsShown = shown;
  std::error_code ec;
  std::filesystem::create_directories(folder(engine), ec);
  std::ofstream(folder(engine) / "ghosts") << (shown ? "on" : "off") << '\n';
  // Hiding takes effect at once. Turning ghosts on again only stores the setting: the ghost comes
  // back with the next levelStarted.
  if (!shown && run().ghost) run().ghost->setShown(false);
}

std::optional<double> LevelRuns::bestTime(const Engine& engine, Mode mode, std::int32_t level) {
  std::error_code ec;
  const std::filesystem::path path = file(engine, mode, level, true);
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  try {
    // The whole replay is read for this one number. An unreadable file counts as no best time, so
    // the next win takes its place.
    return readReplayFile(path).playSeconds;
  } catch (const ReplayError&) {
    return std::nullopt;
  }
}

void LevelRuns::levelStarted(Engine& engine) {
  // Comes before the early return below, so a level that isn't recorded doesn't keep the previous
  // level's recorder, ghost or end times.
  sceneEnded();
  const Mode mode = MConstants::CurrentGameMode;
  // Another recording or a replay has the frames: the run is theirs.
  if (!keepRuns || !numbered(mode) || engine.frameObserver()) return;
  Run& r = run();
  r.mode = mode;
  r.level = MConstants::CurrentLevelNumber;
  r.start = engine.time();
  ReplayStart start;
  start.gameVersion = keptVersion;
  start.contentDir = engine.config().contentDir;
  start.mode = modeName(mode);
  start.level = r.level;
  r.recorder = std::make_unique<ReplayRecorder>(engine, start);
  r.recorder->setScene(engine.sceneName());
  SceneObject* truck = PlayerVehicleSpawner::instance ? PlayerVehicleSpawner::instance->player.get() : nullptr;
  if (truck) r.recorder->follow(*truck);

  if (!truck || !ghostsShown(engine)) return;
  const std::filesystem::path best = file(engine, mode, r.level, true);
  std::error_code ec;
  if (!std::filesystem::exists(best, ec)) return;
  try {
    ReplayFile f = readReplayFile(best);
    // A path needs two samples to move between; a shorter one gives no ghost.
    if (f.track.size() < 2) return;
    r.track = std::move(f.track);
    // The spacing comes from the file's own fixed step, so the ghost keeps its pace even if the
    // engine's step differs now.
    r.sampleSeconds = ReplayFile::kTrackSteps * f.clock.clock.fixedDeltaTime;
    r.ghost = Ref<SceneObject>(makeGhost(engine, *truck));
    // Puts the ghost on its path right away instead of leaving it where it was created until the
    // next frame.
    frame(engine);
  } catch (const ReplayError& e) {
    engine.log().warning("no ghost for this level: " + std::string(e.what()));
  }
}

void LevelRuns::frame(Engine& engine) {
  Run& r = run();
  if (!r.ghost || r.track.empty()) return;
  // Sample k was taken (k + 1) sample lengths after the start.
  const double at = std::max((engine.time() - r.start) / r.sampleSeconds - 1, 0.0);
  // With samples 0.1 s apart and 0.55 s gone, at is 4.5: i is 4, j is 5 and t is 0.5. After the
  // last sample both indexes stay on it, so the ghost waits at the end of its path.
  const std::size_t i = std::min(static_cast<std::size_t>(at), r.track.size() - 1);
  const std::size_t j = std::min(i + 1, r.track.size() - 1);
  const float t = static_cast<float>(std::clamp(at - static_cast<double>(i), 0.0, 1.0));
  r.ghost->setPositionAndRotation(glm::mix(r.track[i].position, r.track[j].position, t),
                                  glm::slerp(glm::normalize(r.track[i].rotation), glm::normalize(r.track[j].rotation), t));
}

std::optional<LevelRuns::EndTimes> LevelRuns::lastEnd() { return lastEndTimes; }

void LevelRuns::levelEnded(Engine& engine) {
  Run& r = run();
  lastEndTimes.reset();
  const Mode mode = MConstants::CurrentGameMode;
  if (!numbered(mode) || (!r.recorder && !Timer::Instance)) return;
  const bool won = MConstants::isPlayerWin;
  EndTimes end;
  // The level's Timer gives the time if there is one. Otherwise a recorder exists, and r.start was
  // set along with it.
  end.seconds = Timer::Instance ? Timer::Instance->elapsed() : engine.time() - r.start;
  // Read before the new files are written, so it holds the record this run has to beat.
  if (keepRuns) end.best = bestTime(engine, mode, MConstants::CurrentLevelNumber);
  lastEndTimes = end;
  if (!r.recorder) return;
  const ReplayFile f = r.recorder->finish(won ? "won" : "lost", end.seconds);
  r.recorder.reset();
  std::error_code ec;
  std::filesystem::create_directories(folder(engine), ec);
  // A failed write (a full disk) leaves the files as they were: one warning, and
  // the level ends as ever.
  try {
    writeReplayFile(file(engine, r.mode, r.level, false), f);
  } catch (const ReplayError& e) {
    engine.log().warning("the run was not kept: " + std::string(e.what()));
    return;
  }
  // Only a strictly faster win counts: against a best of 62.0 s, 61.5 replaces it and another 62.0
  // does not.
  if (won && (!end.best || end.seconds < *end.best)) {
    try {
      writeReplayFile(file(engine, r.mode, r.level, true), f);
      // Set only after the write succeeded, so a new best is never reported without its file.
      lastEndTimes->newBest = true;
    } catch (const ReplayError& e) {
      engine.log().warning("the run was kept as the level's last, not as its best: " + std::string(e.what()));
    }
  }
  prune(folder(engine), kMostFiles);
}

void LevelRuns::sceneEnded() {
  lastEndTimes.reset();
  Run& r = run();
  // The recorder is dropped without finish(), so no replay is written here for a level left
  // midway.
  r.recorder.reset();
  r.track.clear();
  r.ghost = Ref<SceneObject>();
}

void LevelRuns::prune(const std::filesystem::path& dir, std::size_t most) {
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    // The extension test spares the "ghosts" setting file, which sits in the same folder.
    if (e.path().extension() == ".qmr") files.emplace_back(e.last_write_time(ec), e.path());
  }
  if (files.size() <= most) return;
  // Pairs sort by write time first, then by path. With 62 files and a limit of 60, entries 0 and 1
  // are removed; last and best runs count alike.
  std::sort(files.begin(), files.end());
  for (std::size_t i = 0; i + most < files.size(); ++i) std::filesystem::remove(files[i].second, ec);
}

void LevelRuns::Register() {
  Registry::global().addStatic("Ghosts").property(
      "show", []() -> Value { return Value(lastGhostsShown); },
      // In a gameplay scene the setting is also written for the next runs.
      [](const Value& v, BindContext&) {
        // Without a spawner there is no engine at hand, so only the remembered value changes, and
        // the next ghostsShown call replaces it with what the file says.
        if (PlayerVehicleSpawner::instance) setGhostsShown(PlayerVehicleSpawner::instance->engine(), v.asBool());
        else lastGhostsShown = v.asBool();
      });
}

}  // namespace qm
