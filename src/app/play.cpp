#include "app/play.h"

#include "app/replay_setup.h"
#include "app/replay_view.h"
#include "level/LevelRuns.h"

#include "platform/ads/ad_simulator.h"
#include "platform/automation/console.h"
#include "platform/core/engine.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/replay/replay.h"
#include "platform/vehicle/vehicle_kit.h"
#include "platform/window/desktop_devices.h"
#include "platform/window/window.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>

#include <unistd.h>

namespace qm {
namespace {

// The scene a windowed run starts in without --scene: the menu scene, or the
// renderer's test yard when the content directory has no menu.
constexpr const char* kStartScene = "UIScene";
constexpr const char* kFallbackScene = "PracticeYard";

std::filesystem::path defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "quillmoor";
  const char* home = std::getenv("HOME");
  if (!home || !*home) usageError("neither XDG_DATA_HOME nor HOME is set; give --data-dir");
  return std::filesystem::path(home) / ".local" / "share" / "quillmoor";
}

void printLogLine(const LogEntry& e, double time) {
  const char* level = e.level == LogLevel::Error ? "error: " : e.level == LogLevel::Warning ? "warning: " : "";
  std::printf("[%6.2fs] %s%s\n", time, level, e.text.c_str());
}

// Prints the log lines written since the last call, stamped with the game time.
std::size_t printNewLog(Engine& engine) {
  std::size_t errors = 0;
  for (const LogEntry& e : engine.log().entries()) {
    printLogLine(e, engine.time());
    if (e.level == LogLevel::Error) ++errors;
  }
  engine.log().clear();
  std::fflush(stdout);
  return errors;
}

// The first scene of a run; a recording does the load again before its first frame.
std::string loadFirstScene(Engine& engine, const std::string& scene) {
  if (ReplayRecorder* r = ReplayRecorder::of(engine)) r->noteAction({ReplayAction::Kind::LoadScene, "", "", scene, ""});
  return engine.loadSceneNow(scene);
}

int runDemo(Engine& engine, const PlayOptions& o) {
  std::printf("Quillmoor \u2014 headless demo of scene %s\n", o.scene.c_str());
  std::fflush(stdout);
  if (const std::string error = loadFirstScene(engine, o.scene); !error.empty()) {
    printNewLog(engine);
    std::fprintf(stderr, "quillmoor: scene '%s' was not loaded: %s\n", o.scene.c_str(), error.c_str());
    return 1;
  }
  std::size_t errors = printNewLog(engine);
  const double end = engine.time() + o.seconds - 1e-9;
  const char* why = "time is up";
  while (engine.time() < end) {
    engine.frame(o.frameDt);
    errors += printNewLog(engine);
    if (engine.device().quitRequested) {
      why = "the game asked to quit";
      break;
    }
    if (engine.timeScale() <= 0) {
      why = "the game stopped its clock";
      break;
    }
  }
  std::printf("Demo over at %.2f s of game time after %llu frames: %s.\n", engine.time(),
              static_cast<unsigned long long>(engine.clock().frameCount), why);
  if (errors > 0) {
    std::fprintf(stderr, "quillmoor: the demo logged %zu error(s)\n", errors);
    return 1;
  }
  return 0;
}

bool fileExists(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// Plays in the window until it closes or the game quits; with --frames, that many
// frames of --frame-dt, and --screenshot writes the last one.
int runWindow(Engine& engine, Window& window, const PlayOptions& o) {
  std::string scene = o.scene;
  if (!o.sceneGiven) scene = fileExists(engine.scenePath(kStartScene)) ? kStartScene : kFallbackScene;
  GlRenderer renderer(engine);
  engine.log().info("video driver " + window.videoDriver() + ": " + GlRenderer::describeContext());
  // The keyboard, mouse, touch screen and game controllers, and the sound.
  DesktopDevices devices(engine, window);
  // Played by hand, the on-screen driving controls wait for a finger. Runs of a
  // fixed number of frames (screenshots) keep showing them.
  if (o.frames == 0) DrivingSettings::touchControlsAfterTouch = true;
  if (const std::string error = loadFirstScene(engine, scene); !error.empty()) {
    printNewLog(engine);
    std::fprintf(stderr, "quillmoor: scene '%s' was not loaded: %s\n", scene.c_str(), error.c_str());
    return 1;
  }
  printNewLog(engine);
  window.addFrameListener([&engine](double) { printNewLog(engine); });
  RunOptions run;
  if (o.screenshot || o.frames > 0) {
    run.frames = o.frames > 0 ? o.frames : 1;
    run.frameDt = o.frameDt;
  }
  run.screenshot = o.screenshot;
  window.run(engine, renderer, run);
  printNewLog(engine);
  // The renderer's word, not the file's existence: an old file of that name may be
  // there still when the new one could not be written.
  if (o.screenshot && !renderer.lastCaptureWritten()) {
    std::fprintf(stderr, "quillmoor: the screenshot '%s' was not written\n", o.screenshot->string().c_str());
    return 1;
  }
  return 0;
}

int runScript(Engine& engine, const PlayOptions& o) {
  if (o.verbose) engine.log().echoTo(stderr);
  const std::string& file = *o.script;
  const bool fromStdin = file == "-";
  Console console(engine, std::cout, fromStdin ? "<stdin>" : file);
  console.setErrorStream(std::cerr);
  console.setFrameDuration(o.frameDt);
  if (o.sceneGiven) {
    if (const std::string error = loadFirstScene(engine, o.scene); !error.empty()) {
      std::fprintf(stderr, "quillmoor: scene '%s' was not loaded: %s\n", o.scene.c_str(), error.c_str());
      return 1;
    }
  }
  if (fromStdin) {
    console.setKeepGoing(true);
    console.setPrompt(isatty(STDIN_FILENO) != 0);
    return console.run(std::cin);
  }
  std::ifstream in(file);
  if (!in) {
    std::error_code ec(errno, std::generic_category());
    std::fprintf(stderr, "quillmoor: cannot read script '%s': %s\n", file.c_str(), ec.message().c_str());
    return kExitBadUsage;
  }
  return console.run(in);
}

// The end of a recorded run as the game sees it.
std::string sessionOutcome(const Engine& engine) {
  std::string out = "scene " + engine.sceneName();
  if (MConstants::isGameOver) out += MConstants::isPlayerWin ? ", level won" : ", level lost";
  return out;
}

// Plays a replay: in the window, or headless (runs it again and prints the outcome).
int runReplay(const PlayOptions& o) {
  ReplayFile file;
  try {
    file = readReplayFile(*o.replay);
  } catch (const ReplayError& e) {
    std::fprintf(stderr, "quillmoor: %s\n", e.what());
    return 1;
  }
  if (const std::string diff = replayOriginDifference(file, o.contentDir); !diff.empty())
    std::fprintf(stderr, "quillmoor: warning: the replay was %s; it may part from its recording\n", diff.c_str());
  // A data directory of its own: a replay never touches the player's saved files.
  std::filesystem::path scratch;
  try {
    scratch = makeScratchFolder("replay");
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "quillmoor: cannot play the replay: %s\n", e.what());
    return 1;
  }
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } cleanup{scratch};
  EngineConfig config;
  config.contentDir = o.contentDir;
  config.dataDir = scratch;
  config.deterministicLoads = true;
  std::unique_ptr<Window> window;
  if (!o.headless) {
    std::string why;
    WindowOptions wo;
    wo.allowOffscreenFallback = o.screenshot.has_value();
    wo.vsync = !o.screenshot;
    window = Window::open(wo, why);
    if (!window && o.screenshot) {
      std::fprintf(stderr, "quillmoor: %s; the screenshot needs a renderer\n", why.c_str());
      return 1;
    }
    if (!window) std::printf("quillmoor: %s; running the replay headless\n", why.c_str());
  }
  Engine engine(config);
  try {
    if (window && o.screenshot) {
      const int frames = o.frames > 0 ? o.frames : 1;
      if (captureReplayFrame(engine, *window, file, frames, *o.screenshot)) return 0;
      std::fprintf(stderr, "quillmoor: the screenshot '%s' was not written\n", o.screenshot->string().c_str());
      return 1;
    }
    if (window) return viewReplay(engine, *window, file);
    const ReplayCheck check = rerunReplay(engine, file);
    std::printf("replay of %s (%s level %d): %zu frames, %llu physics steps, %.1f s of game time\n",
                file.scene.c_str(), file.mode.c_str(), file.level, file.frames.size(),
                static_cast<unsigned long long>(check.steps), engine.time() - file.clock.clock.time);
    std::printf("outcome: %s\n", file.outcome.empty() ? "-" : file.outcome.c_str());
    std::printf("final digest %s (recorded %s)\n", hexDigest(check.digest).c_str(), hexDigest(file.finalDigest).c_str());
    if (check.same) {
      std::printf("the run is the recorded one\n");
      return 0;
    }
    if (!check.error.empty()) std::printf("%s\n", check.error.c_str());
    std::printf("the run parted from the recording at step %llu (frame %zu, %.2f s of game time)\n",
                static_cast<unsigned long long>(check.partedAtStep), check.partedAtFrame, check.partedAtTime);
    return 1;
  } catch (const ReplayError& e) {
    std::fprintf(stderr, "quillmoor: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int play(const PlayOptions& o) {
  std::error_code ec;
  if (!std::filesystem::is_directory(o.contentDir, ec))
    usageError("--content-dir: '" + o.contentDir.string() + "' is not a directory");
  if (o.replay) {
    if (o.record || o.script) usageError("--replay plays a replay; it goes with --headless, --content-dir, --frames and --screenshot only");
    // Played in a data directory of its own, it would leave the one named unused.
    if (o.dataDir) usageError("--replay plays in a data directory of its own and never touches the player's; leave out --data-dir");
    if (o.headless && o.screenshot) usageError("--screenshot needs the renderer; leave out --headless");
    return runReplay(o);
  }
  if (o.record) {
    if (const std::string why = unwritableOutput(*o.record); !why.empty())
      usageError("--record: cannot write '" + o.record->string() + "': " + why);
  }
  // A missing data directory is made, with the folders above it.
  const std::filesystem::path dataDir = o.dataDir ? *o.dataDir : defaultDataDir();
  if (const std::string why = prepareDataDir(dataDir); !why.empty()) {
    // A directory named on the command line is a bad command line; the default one
    // failing is the machine's problem.
    if (o.dataDir) usageError("--data-dir: cannot use '" + dataDir.string() + "': " + why);
    std::fprintf(stderr, "quillmoor: cannot use the data directory '%s': %s\n", dataDir.string().c_str(), why.c_str());
    return 1;
  }

  const bool scripted = o.script.has_value();
  if (o.headless && o.screenshot) usageError("--screenshot needs the renderer; leave out --headless");
  if (scripted && o.screenshot) usageError("--screenshot does not go with --script; use the console's screenshot");
  std::unique_ptr<Window> window;
  if (!o.headless && !scripted) {
    WindowOptions wo;
    // A capture needs no display: SDL's offscreen driver draws on llvmpipe.
    wo.allowOffscreenFallback = o.screenshot.has_value();
    wo.vsync = !o.screenshot && o.frames == 0;
    std::string why;
    window = Window::open(wo, why);
    if (!window) {
      if (o.screenshot) {
        std::fprintf(stderr, "quillmoor: cannot draw the screenshot: %s\n", why.c_str());
        return 1;
      }
      std::printf("quillmoor: %s; running headless\n", why.c_str());
    }
  }
  const bool headless = !window;
  EngineConfig config;
  config.contentDir = o.contentDir;
  config.dataDir = dataDir;
  config.seed = o.seed;
  // A recorded run takes background loads at a set frame, so that it replays.
  config.deterministicLoads = headless || o.record.has_value();
  config.launchBrowser = !headless && !scripted;
  Engine engine(config);
  if (o.quality) engine.device().qualityLevel = *o.quality;
  AdSimulator& ads = engine.system<AdSimulator>();
  ads.setInteractive(!headless);
  if (o.ads) (void)ads.settings().applyOption(*o.ads);
  if (o.mode) MConstants::CurrentGameMode = *o.mode;
  if (o.level) MConstants::CurrentLevelNumber = *o.level;

  // A normal game keeps the player's runs of the numbered levels (ghosts, best times).
  LevelRuns::setKeeping(window && !scripted && !o.record, gameVersion());
  std::unique_ptr<ReplayRecorder> recorder;
  if (o.record) recorder = std::make_unique<ReplayRecorder>(engine, gameReplayStart(engine, o.ads.value_or(""), !headless));
  const int status = scripted ? runScript(engine, o) : window ? runWindow(engine, *window, o) : runDemo(engine, o);
  if (!recorder) return status;
  const ReplayFile file = recorder->finish(sessionOutcome(engine));
  try {
    writeReplayFile(*o.record, file);
  } catch (const ReplayError& e) {
    std::fprintf(stderr, "quillmoor: %s (the game itself was not affected)\n", e.what());
    return status != 0 ? status : 1;
  }
  std::fprintf(stderr, "quillmoor: recorded %zu frames (%llu physics steps) into '%s'\n", file.frames.size(),
               static_cast<unsigned long long>(file.steps()), o.record->string().c_str());
  return status;
}

}  // namespace qm
