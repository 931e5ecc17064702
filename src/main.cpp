// The quillmoor executable: plays the game in a window (or, with --headless or
// without a display, runs a headless demo of a scene), or runs an automation
// script (docs/automation.md).

#include "platform/automation/console.h"
#include "platform/core/engine.h"
#include "platform/platform_types.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/window/window.h"
#include "session/SaveTool.h"
#include "session/game_types.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

#ifdef QM_VERSION
constexpr const char* kVersion = QM_VERSION;
#else
constexpr const char* kVersion = "0.1.0-dev";
#endif

// The scene a windowed run starts in without --scene: the driving yard, or the
// renderer's test yard while the yard is not in the content directory.
constexpr const char* kStartScene = "DrivingYard";
constexpr const char* kFallbackScene = "PracticeYard";

constexpr int kExitBadUsage = 2;

// The installed game's content lies beside its binary (<prefix>/bin/quillmoor ->
// <prefix>/share/quillmoor); a build runs on the source tree's data/.
std::filesystem::path defaultContentDir() {
#ifdef QM_INSTALLED_CONTENT_DIR
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.parent_path().filename() == std::filesystem::path(QM_INSTALLED_BIN_DIR).filename()) {
    const std::filesystem::path dir = exe.parent_path().parent_path() / QM_INSTALLED_CONTENT_DIR;
    if (std::filesystem::is_directory(dir / "scenes", ec)) return dir;
  }
#endif
  return QM_DEFAULT_CONTENT_DIR;
}

struct Options {
  bool headless = false;
  std::optional<std::string> script;
  std::string scene = "Demo";
  bool sceneGiven = false;
  std::optional<std::filesystem::path> screenshot;
  int frames = 0;
  std::optional<int> quality;
  double seconds = 12.0;
  double frameDt = 1.0 / 60.0;
  std::uint64_t seed = 1;
  std::optional<std::filesystem::path> dataDir;
  std::filesystem::path contentDir = defaultContentDir();
  bool verbose = false;
  bool help = false;
  bool version = false;
};

struct OptionHelp {
  const char* name;
  const char* value;  // empty for flags
  const char* help;
};

constexpr OptionHelp kOptions[] = {
    {"--headless", "", "run the text demo without a window"},
    {"--script", "FILE", "run an automation script (implies --headless; - reads standard input)"},
    {"--scene", "NAME", "scene to play (default DrivingYard; Demo when headless); with --script, loaded first"},
    {"--seconds", "S", "game seconds the headless demo runs (default 12)"},
    {"--frames", "N", "in the window, stop after N frames of --frame-dt each"},
    {"--quality", "N", "graphics quality level from 0 (Very Low) to 5 (Ultra) for this run"},
    {"--screenshot", "FILE", "write the last frame as a PNG (with --frames, default 1; works without a display)"},
    {"--frame-dt", "S", "real seconds of one frame (default 1/60)"},
    {"--seed", "N", "seed of the run's random numbers (default 1)"},
    {"--data-dir", "DIR", "where saved data lives (default $XDG_DATA_HOME/quillmoor or ~/.local/share/quillmoor)"},
    {"--content-dir", "DIR", "where scenes/ and templates/ are read from (default below)"},
    {"--verbose", "", "with --script, echo the engine log to standard error"},
    {"--help", "", "show this help and exit"},
    {"--version", "", "show the version and exit"},
};

void printHelp() {
  std::printf("Usage: quillmoor [options]\n       quillmoor save show FILE | save write JSON_FILE OUT_FILE\n\n");
  std::printf("Plays Quillmoor in a 1280x720 window (F11 fullscreen). Without a display, or with\n");
  std::printf("--headless, it runs a headless demo of a scene and prints what happens. With --script\n");
  std::printf("it runs an automation script instead.\n\n");
  std::printf("Options:\n");
  for (const OptionHelp& o : kOptions) {
    std::string head = std::string(o.name) + (*o.value ? " " : "") + o.value;
    std::printf("  %-20s %s\n", head.c_str(), o.help);
  }
  std::printf("\nContent directory: %s\n", defaultContentDir().string().c_str());
  std::printf("\nExit status: 0 success, 1 the game or a script expectation failed, 2 bad usage or script.\n");
}

// A bad command line: the message has been printed.
struct UsageError {};

[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "quillmoor: %s\nTry 'quillmoor --help' for the options.\n", message.c_str());
  throw UsageError{};
}

double parseSeconds(const std::string& option, const std::string& text) {
  double d = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(d) || d <= 0)
    usageError(option + " takes a number of seconds greater than 0, not '" + text + "'");
  return d;
}

std::uint64_t parseSeed(const std::string& text) {
  std::uint64_t n = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
    usageError("--seed takes a whole number from 0 to 18446744073709551615, not '" + text + "'");
  return n;
}

Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    const OptionHelp* known = nullptr;
    for (const OptionHelp& k : kOptions) {
      if (arg == k.name) known = &k;
    }
    if (!known) {
      if (arg.rfind("-", 0) == 0 && arg != "-") usageError("unknown option '" + arg + "'");
      usageError("unexpected argument '" + arg + "'");
    }
    std::string value;
    if (*known->value) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        usageError(arg + " needs a value (" + known->value + ")");
      }
      if (value.empty()) usageError(arg + " needs a value (" + known->value + "), not an empty one");
    } else if (inlineValue) {
      usageError(arg + " takes no value");
    }

    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--script") {
      o.script = value;
    } else if (arg == "--scene") {
      o.scene = value;
      o.sceneGiven = true;
    } else if (arg == "--seconds") {
      o.seconds = parseSeconds(arg, value);
    } else if (arg == "--frames") {
      int n = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec != std::errc() || ptr != value.data() + value.size() || n < 1)
        usageError("--frames takes a whole number of frames from 1 up, not '" + value + "'");
      o.frames = n;
    } else if (arg == "--quality") {
      int n = -1;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec != std::errc() || ptr != value.data() + value.size() || n < 0 || n > 5)
        usageError("--quality takes a level from 0 to 5, not '" + value + "'");
      o.quality = n;
    } else if (arg == "--screenshot") {
      o.screenshot = value;
    } else if (arg == "--frame-dt") {
      o.frameDt = parseSeconds(arg, value);
    } else if (arg == "--seed") {
      o.seed = parseSeed(value);
    } else if (arg == "--data-dir") {
      o.dataDir = value;
    } else if (arg == "--content-dir") {
      o.contentDir = value;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--help") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    }
  }
  return o;
}

std::filesystem::path defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "quillmoor";
  const char* home = std::getenv("HOME");
  if (!home || !*home) usageError("neither XDG_DATA_HOME nor HOME is set; give --data-dir");
  return std::filesystem::path(home) / ".local" / "share" / "quillmoor";
}

void printLogLine(const qm::LogEntry& e, double time) {
  const char* level = e.level == qm::LogLevel::Error ? "error: " : e.level == qm::LogLevel::Warning ? "warning: " : "";
  std::printf("[%6.2fs] %s%s\n", time, level, e.text.c_str());
}

// Prints the log lines written since the last call, stamped with the game time.
std::size_t printNewLog(qm::Engine& engine) {
  std::size_t errors = 0;
  for (const qm::LogEntry& e : engine.log().entries()) {
    printLogLine(e, engine.time());
    if (e.level == qm::LogLevel::Error) ++errors;
  }
  engine.log().clear();
  std::fflush(stdout);
  return errors;
}

int runDemo(qm::Engine& engine, const Options& o) {
  std::printf("Quillmoor \u2014 headless demo of scene %s\n", o.scene.c_str());
  std::fflush(stdout);
  if (const std::string error = engine.loadSceneNow(o.scene); !error.empty()) {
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
int runWindow(qm::Engine& engine, qm::Window& window, const Options& o) {
  std::string scene = o.scene;
  if (!o.sceneGiven) scene = fileExists(engine.scenePath(kStartScene)) ? kStartScene : kFallbackScene;
  qm::GlRenderer renderer(engine);
  engine.log().info("video driver " + window.videoDriver() + ": " + qm::GlRenderer::describeContext());
  if (const std::string error = engine.loadSceneNow(scene); !error.empty()) {
    printNewLog(engine);
    std::fprintf(stderr, "quillmoor: scene '%s' was not loaded: %s\n", scene.c_str(), error.c_str());
    return 1;
  }
  printNewLog(engine);
  window.addFrameListener([&engine](double) { printNewLog(engine); });
  qm::RunOptions run;
  if (o.screenshot || o.frames > 0) {
    run.frames = o.frames > 0 ? o.frames : 1;
    run.frameDt = o.frameDt;
  }
  run.screenshot = o.screenshot;
  window.run(engine, renderer, run);
  printNewLog(engine);
  if (o.screenshot && !fileExists(*o.screenshot)) {
    std::fprintf(stderr, "quillmoor: the screenshot '%s' was not written\n", o.screenshot->string().c_str());
    return 1;
  }
  return 0;
}

int runScript(qm::Engine& engine, const Options& o) {
  if (o.verbose) engine.log().echoTo(stderr);
  const std::string& file = *o.script;
  const bool fromStdin = file == "-";
  qm::Console console(engine, std::cout, fromStdin ? "<stdin>" : file);
  console.setErrorStream(std::cerr);
  console.setFrameDuration(o.frameDt);
  if (o.sceneGiven) {
    if (const std::string error = engine.loadSceneNow(o.scene); !error.empty()) {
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

int run(int argc, char** argv) {
  // `quillmoor save show FILE` and `quillmoor save write JSON OUT`: the save tool.
  if (argc > 1 && std::string_view(argv[1]) == "save") {
    return qm::saveToolMain(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
  }
  const Options o = parseOptions(argc, argv);
  if (o.help) {
    printHelp();
    return 0;
  }
  if (o.version) {
    std::printf("quillmoor %s\n", kVersion);
    return 0;
  }

  qm::registerPlatformTypes();
  qm::registerGameTypes();

  std::error_code ec;
  if (!std::filesystem::is_directory(o.contentDir, ec))
    usageError("--content-dir: '" + o.contentDir.string() + "' is not a directory");
  const std::filesystem::path dataDir = o.dataDir ? *o.dataDir : defaultDataDir();
  std::filesystem::create_directories(dataDir, ec);
  if (ec || !std::filesystem::is_directory(dataDir)) {
    std::fprintf(stderr, "quillmoor: cannot use data directory '%s': %s\n", dataDir.string().c_str(),
                 ec ? ec.message().c_str() : "not a directory");
    return 1;
  }

  const bool scripted = o.script.has_value();
  if (o.headless && o.screenshot) usageError("--screenshot needs the renderer; leave out --headless");
  if (scripted && o.screenshot) usageError("--screenshot does not go with --script; use the console's screenshot");
  std::unique_ptr<qm::Window> window;
  if (!o.headless && !scripted) {
    qm::WindowOptions wo;
    // A capture needs no display: SDL's offscreen driver draws on llvmpipe.
    wo.allowOffscreenFallback = o.screenshot.has_value();
    wo.vsync = !o.screenshot && o.frames == 0;
    std::string why;
    window = qm::Window::open(wo, why);
    if (!window) {
      if (o.screenshot) {
        std::fprintf(stderr, "quillmoor: cannot draw the screenshot: %s\n", why.c_str());
        return 1;
      }
      std::printf("quillmoor: %s; running headless\n", why.c_str());
    }
  }
  const bool headless = !window;
  qm::EngineConfig config;
  config.contentDir = o.contentDir;
  config.dataDir = dataDir;
  config.seed = o.seed;
  config.deterministicLoads = headless;
  config.launchBrowser = !headless && !scripted;
  qm::Engine engine(config);
  if (o.quality) engine.device().qualityLevel = *o.quality;

  if (scripted) return runScript(engine, o);
  return window ? runWindow(engine, *window, o) : runDemo(engine, o);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const UsageError&) {
    return kExitBadUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillmoor: %s\n", e.what());
    return 1;
  }
}
