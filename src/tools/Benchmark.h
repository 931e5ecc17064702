#pragma once
// "quillmoor benchmark": frame times of a fixed drive through each gameplay scene
// and the menu, drawn in the window or offscreen. The drive is made at run time,
// not read from a recording, so it follows the scenes as they change: the level's
// own start (the mission panel's start button), then the player's truck on its
// autopilot along the route the level gives for its proof ("ProofRoute"), every
// frame of a fixed duration, a fixed number of frames per scene after warm-up
// frames that are not counted.
//
// What is measured per frame: the wall-clock time of the whole frame, and its
// split as the frame loop times it (Engine::frameCost): logic, physics, drawing
// and presenting (the swap, and with it waiting for the GL to finish the frame).

#include "session/MConstants.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// A scene the benchmark knows, by the word that names it on the command line.
struct BenchmarkScene {
  std::string key;  // "city", "snow", "summer", "free-roam", "parking", "menu"
  MConstants::GAME_MODES mode = MConstants::GAME_MODES::LEVEL;
  std::int32_t level = 1;  // the level played (numbered levels)
  bool menu = false;
};

// Every scene, in the order a run without names takes them.
const std::vector<BenchmarkScene>& benchmarkScenes();
// The scene file of one (the session's names for its scenes; the menu's).
std::string benchmarkSceneFile(const BenchmarkScene& scene);

struct BenchmarkOptions {
  std::vector<BenchmarkScene> scenes;  // in the order given; all when none were named
  std::optional<std::filesystem::path> json;
  std::optional<std::filesystem::path> plot;
  std::optional<int> quality;  // else the profile's (High Quality on: 5, else 1)
  bool offscreen = false;      // --headless / --offscreen: SDL's offscreen driver
  int frames = 300;            // counted frames per scene
  int warmup = 30;             // drawn frames before them, not counted
  double frameDt = 1.0 / 60.0;  // game seconds each frame simulates
  int width = 1280, height = 720;
  std::filesystem::path contentDir;
  std::optional<std::filesystem::path> dataDir;  // the profile the default quality is read from
};

// Reads the words after "benchmark". A bad one is a usage error (app/command_line.h);
// a --json or --plot file that cannot be written is one too, found before anything runs.
BenchmarkOptions parseBenchmarkOptions(const std::vector<std::string>& args);

// One frame: its wall-clock time and the frame loop's split of it, milliseconds.
struct FrameSample {
  double total = 0, logic = 0, physics = 0, draw = 0, present = 0;
};

// What one pass drew, per counted frame on the mean.
struct PassLoad {
  double drawCalls = 0, triangles = 0, vertices = 0;
};

struct SceneFigures {
  std::string scene;  // the key
  std::string file;   // the scene file
  int frames = 0;
  double medianFps = 0;
  double lowFps = 0;      // 1st percentile: 1 % of the frames were slower
  double worstMs = 0;
  double meanMs = 0;
  double logicMs = 0, physicsMs = 0, drawMs = 0, presentMs = 0;  // means
  int drawCalls = 0;      // of the last frame
  PassLoad shadow, view, minimap;  // the shadow map, the 3D view and the minimap's
  std::string drive;      // how the scene was driven ("autopilot on city level 1 ..."), or why not
  std::vector<double> frameMs;  // every counted frame, in order
};

// The figures of one scene's counted frames.
SceneFigures summarizeFrames(const std::string& scene, const std::vector<FrameSample>& samples);

struct MachineInfo {
  std::string glRenderer, glVersion, videoDriver;
  std::string cpu;            // the processor's model name
  unsigned cpuThreads = 0;    // the machine's
  unsigned usableThreads = 0;  // this process may run on (taskset)
  std::string lpNumThreads;   // LP_NUM_THREADS, empty when not set
  int width = 0, height = 0;  // the drawable's
  int quality = 0;
  std::string qualityName;
  std::string gameVersion;
  double frameDt = 0;
  int frames = 0, warmup = 0;
};

// The report as text: the machine, then one line per scene.
std::string benchmarkTable(const MachineInfo& machine, const std::vector<SceneFigures>& scenes);
// The same figures as a JSON document: {"machine": {...}, "scenes": [{...}, ...]}.
std::string benchmarkJson(const MachineInfo& machine, const std::vector<SceneFigures>& scenes);
// A frame-time graph per scene, with the 16.7 ms line (60 fps), as a PNG. The
// font, when found under `contentDir`, labels it. False when it was not written.
bool writeFrameTimePlot(const std::filesystem::path& file, const std::vector<SceneFigures>& scenes,
                        const std::filesystem::path& contentDir);

}  // namespace qm
