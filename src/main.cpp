// The quillmoor executable: plays the game in a window (or, with --headless or
// without a display, runs a headless demo of a scene), or runs an automation
// script (docs/automation.md).

#include "platform/ads/ad_simulator.h"
#include "platform/automation/console.h"
#include "platform/core/engine.h"
#include "platform/core/type_reference.h"
#include "platform/platform_types.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/window/app.h"
#include "platform/window/window.h"
#include "session/MConstants.h"
#include "session/SaveTool.h"
#include "session/game_types.h"
#include "level/LevelProof.h"
#include "level/LevelValidator.h"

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

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace {

#ifdef QM_VERSION
constexpr const char* kVersion = QM_VERSION;
#else
constexpr const char* kVersion = "0.1.0-dev";
#endif

// The scene a windowed run starts in without --scene: the menu scene, or the
// renderer's test yard when the content directory has no menu.
constexpr const char* kStartScene = "UIScene";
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
  std::optional<std::string> ads;
  std::optional<qm::MConstants::GAME_MODES> mode;  // the session a --scene starts in
  std::optional<int> level;
  bool verbose = false;
  bool listTypes = false;
  bool markdown = false;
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
    {"--scene", "NAME", "scene to play (default UIScene; Demo when headless); with --script, loaded first"},
    {"--seconds", "S", "game seconds the headless demo runs (default 12)"},
    {"--frames", "N", "in the window, stop after N frames of --frame-dt each"},
    {"--quality", "N", "graphics quality level from 0 (Very Low) to 5 (Ultra) for this run"},
    {"--screenshot", "FILE", "write the last frame as a PNG (with --frames, default 1; works without a display)"},
    {"--frame-dt", "S", "real seconds of one frame (default 1/60)"},
    {"--seed", "N", "seed of the run's random numbers (default 1)"},
    {"--data-dir", "DIR", "where saved data lives (default $XDG_DATA_HOME/quillmoor or ~/.local/share/quillmoor)"},
    {"--content-dir", "DIR", "where scenes/ and templates/ are read from (default below)"},
    {"--mode", "MODE", "game mode --scene starts in: FREE, LEVEL, TRUCK_PARKING or MOUNTAIN_LEVELS"},
    {"--level", "N", "level number --scene starts at (1 to 15)"},
    {"--ads", "SETTINGS", "simulated ads: never, always, fill=F, load=S, viewer=player|watch|skip (comma-separated)"},
    {"--verbose", "", "with --script, echo the engine log to standard error"},
    {"--list-types", "", "print every component type and static class with its fields and operations, and exit"},
    {"--markdown", "", "with --list-types, print the reference as Markdown (docs/components.md)"},
    {"--help", "", "show this help and exit"},
    {"--version", "", "show the version and exit"},
};

void printHelp() {
  std::printf("Usage: quillmoor [options]\n       quillmoor save show FILE | save write JSON_FILE OUT_FILE\n");
  std::printf("       quillmoor validate [--content-dir DIR] [SCENE...]\n");
  std::printf("       quillmoor prove [--content-dir DIR] [--jobs N] [--truck N|all] [CASE...]\n\n");
  std::printf("Plays Quillmoor in a 1280x720 window (F11 fullscreen). Without a display, or with\n");
  std::printf("--headless, it runs a headless demo of a scene and prints what happens. With --script\n");
  std::printf("it runs an automation script instead.\n\n");
  std::printf("Options:\n");
  for (const OptionHelp& o : kOptions) {
    std::string head = std::string(o.name) + (*o.value ? " " : "") + o.value;
    std::printf("  %-20s %s\n", head.c_str(), o.help);
  }
  std::printf("\nContent directory: %s\n", defaultContentDir().string().c_str());
  std::printf("\nvalidate checks gameplay scenes (all five by default) and prints one line per problem.\n");
  std::printf("prove plays every level, free roam and every parking start with the truck's autopilot\n");
  std::printf("and prints a table; CASE picks cases by label (\"city\", \"snow-4\", \"parking\").\n");
  std::printf("\nExit status: 0 success, 1 the game or a script expectation failed (or a problem was\n");
  std::printf("found, or a level was not finished), 2 bad usage or script.\n");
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
    } else if (arg == "--mode") {
      using M = qm::MConstants::GAME_MODES;
      if (value == "FREE") o.mode = M::FREE;
      else if (value == "LEVEL") o.mode = M::LEVEL;
      else if (value == "TRUCK_PARKING") o.mode = M::TRUCK_PARKING;
      else if (value == "MOUNTAIN_LEVELS") o.mode = M::MOUNTAIN_LEVELS;
      else usageError("--mode takes FREE, LEVEL, TRUCK_PARKING or MOUNTAIN_LEVELS, not '" + value + "'");
    } else if (arg == "--level") {
      int n = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec != std::errc() || ptr != value.data() + value.size() || n < 1 || n > 15)
        usageError("--level takes a level number from 1 to 15, not '" + value + "'");
      o.level = n;
    } else if (arg == "--frame-dt") {
      o.frameDt = parseSeconds(arg, value);
    } else if (arg == "--seed") {
      o.seed = parseSeed(value);
    } else if (arg == "--data-dir") {
      o.dataDir = value;
    } else if (arg == "--content-dir") {
      o.contentDir = value;
    } else if (arg == "--ads") {
      qm::AdSettings check;
      if (const std::string error = check.applyOption(value); !error.empty()) usageError("--ads: " + error);
      o.ads = value;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--list-types") {
      o.listTypes = true;
    } else if (arg == "--markdown") {
      o.markdown = true;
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
  // The keyboard, mouse, touch screen and game controllers, and the sound.
  qm::DesktopDevices devices(engine, window);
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
  // The renderer's word, not the file's existence: an old file of that name may be
  // there still when the new one could not be written.
  if (o.screenshot && !renderer.lastCaptureWritten()) {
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

// ---- level tools: validate and prove ---------------------------------------------------------

struct ToolOptions {
  std::filesystem::path contentDir = defaultContentDir();
  int jobs = 0;  // 0: one per processor
  int truck = 1;  // 0: every truck of the garage in turn
  std::vector<std::string> words;
};

ToolOptions parseToolOptions(const std::string& tool, const std::vector<std::string>& args, bool takesJobs) {
  ToolOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> value;
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto take = [&]() -> std::string {
      if (value) return *value;
      if (i + 1 >= args.size()) usageError(tool + ": " + arg + " needs a value");
      return args[++i];
    };
    if (arg == "--content-dir") {
      o.contentDir = take();
    } else if (arg == "--jobs" && takesJobs) {
      const std::string v = take();
      int n = 0;
      const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || ptr != v.data() + v.size() || n < 1 || n > 64)
        usageError(tool + ": --jobs takes a whole number from 1 to 64, not '" + v + "'");
      o.jobs = n;
    } else if (arg == "--truck" && takesJobs) {
      const std::string v = take();
      int n = 0;
      const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (v == "all") {
        n = 0;
      } else if (ec != std::errc() || ptr != v.data() + v.size() || n < 1 || n > 5) {
        usageError(tool + ": --truck takes a garage number from 1 to 5 or 'all', not '" + v + "'");
      }
      o.truck = n;
    } else if (arg.rfind("-", 0) == 0) {
      usageError(tool + ": unknown option '" + arg + "'");
    } else {
      o.words.push_back(arg);
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(o.contentDir, ec))
    usageError(tool + ": --content-dir: '" + o.contentDir.string() + "' is not a directory");
  return o;
}

// A scratch data directory for headless tool runs (nothing of the player's is touched).
struct ScratchDir {
  std::filesystem::path path;
  explicit ScratchDir(const std::string& name) {
    path = std::filesystem::temp_directory_path() / ("quillmoor-" + name + "-" + std::to_string(getpid()));
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directories(path, ec);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::unique_ptr<qm::Engine> toolEngine(const ToolOptions& o, const std::filesystem::path& dataDir) {
  qm::EngineConfig config;
  config.contentDir = o.contentDir;
  config.dataDir = dataDir;
  config.seed = 1;
  config.deterministicLoads = true;
  config.launchBrowser = false;
  return std::make_unique<qm::Engine>(config);
}

int runValidate(const std::vector<std::string>& args) {
  const ToolOptions o = parseToolOptions("validate", args, false);
  qm::registerPlatformTypes();
  qm::registerGameTypes();
  ScratchDir scratch("validate");
  auto engine = toolEngine(o, scratch.path);
  const std::vector<std::string> scenes = o.words.empty() ? qm::gameplayScenes() : o.words;
  std::size_t problems = 0;
  for (const std::string& scene : scenes) {
    const auto began = std::chrono::steady_clock::now();
    const std::vector<qm::ValidationProblem> found = qm::validateScene(*engine, scene);
    for (const qm::ValidationProblem& p : found) std::printf("%s\n", qm::formatProblem(p).c_str());
    problems += found.size();
    std::fprintf(stderr, "validate: %s: %zu problem(s) in %.2f s\n", scene.c_str(), found.size(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  }
  std::fflush(stdout);
  return problems == 0 ? 0 : 1;
}

// Whether a case label matches a word of the command line ("city", "city-3", "snow 4").
bool caseMatches(const std::string& label, const std::string& word) {
  std::string w = word;
  std::replace(w.begin(), w.end(), '-', ' ');
  std::replace(w.begin(), w.end(), '_', ' ');
  return label == w || label.rfind(w + " ", 0) == 0;
}

int runProve(const std::vector<std::string>& args) {
  const ToolOptions o = parseToolOptions("prove", args, true);
  qm::registerPlatformTypes();
  qm::registerGameTypes();
  ScratchDir scratch("prove");

  std::vector<qm::ProofCase> cases;
  {
    auto engine = toolEngine(o, scratch.path);
    for (int truck = o.truck > 0 ? o.truck : 1; truck <= (o.truck > 0 ? o.truck : 5); ++truck) {
      for (qm::ProofCase& c : qm::proofCases(*engine)) {
        bool wanted = o.words.empty();
        for (const std::string& w : o.words) wanted = wanted || caseMatches(c.label, w);
        if (!wanted) continue;
        c.truck = truck;
        if (o.truck == 0) c.label += " / truck " + std::to_string(truck);
        cases.push_back(std::move(c));
      }
    }
  }
  if (cases.empty()) usageError("prove: no case matches");
  const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs = static_cast<std::size_t>(o.jobs > 0 ? o.jobs : static_cast<int>(cpus));
  std::fflush(stdout);
  std::fflush(stderr);

  // Each case in a process of its own: the session state is per process.
  struct Child {
    std::size_t index;
    int fd;
    std::string out;
  };
  std::vector<qm::ProofResult> results(cases.size());
  std::map<pid_t, Child> running;
  std::size_t next = 0, done = 0;
  const auto began = std::chrono::steady_clock::now();
  while (done < cases.size()) {
    while (running.size() < jobs && next < cases.size()) {
      int fds[2];
      if (pipe(fds) != 0) {
        std::perror("quillmoor: prove: pipe");
        return 1;
      }
      const pid_t pid = fork();
      if (pid < 0) {
        std::perror("quillmoor: prove: fork");
        return 1;
      }
      if (pid == 0) {
        close(fds[0]);
        int status = 0;
        try {
          // Each run its own data directory: the level end saves the profile.
          const std::filesystem::path dir = scratch.path / std::to_string(next);
          std::error_code ec;
          std::filesystem::create_directories(dir, ec);
          auto engine = toolEngine(o, dir);
          const std::string line = qm::encodeProofResult(qm::runProof(*engine, cases[next])) + "\n";
          for (std::size_t off = 0; off < line.size();) {
            const ssize_t n = write(fds[1], line.data() + off, line.size() - off);
            if (n <= 0) break;
            off += static_cast<std::size_t>(n);
          }
        } catch (const std::exception& e) {
          std::fprintf(stderr, "quillmoor: prove: %s: %s\n", cases[next].label.c_str(), e.what());
          status = 1;
        }
        close(fds[1]);
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
      }
      close(fds[1]);
      running[pid] = Child{next, fds[0], {}};
      ++next;
    }
    // Read what the children write, and collect those that end.
    std::vector<pollfd> polls;
    for (auto& [pid, child] : running) {
      if (child.fd >= 0) polls.push_back({child.fd, POLLIN, 0});
    }
    if (!polls.empty()) poll(polls.data(), polls.size(), 200);
    for (auto& [pid, child] : running) {
      if (child.fd < 0) continue;
      for (const pollfd& p : polls) {
        if (p.fd != child.fd || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        const ssize_t n = read(child.fd, buf, sizeof buf);
        if (n > 0) {
          child.out.append(buf, static_cast<std::size_t>(n));
        } else {
          close(child.fd);
          child.fd = -1;
        }
      }
    }
    for (auto it = running.begin(); it != running.end();) {
      int status = 0;
      if (it->second.fd >= 0 || waitpid(it->first, &status, WNOHANG) != it->first) {
        ++it;
        continue;
      }
      const Child& child = it->second;
      qm::ProofResult r;
      if (!qm::decodeProofResult(child.out, r)) {
        r.label = cases[child.index].label;
        r.passed = false;
        r.result = WIFSIGNALED(status) ? "the run crashed (signal " + std::to_string(WTERMSIG(status)) + ")"
                                       : "the run ended without a result (exit status " +
                                             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
      }
      results[child.index] = r;
      ++done;
      std::fprintf(stderr, "prove: [%zu/%zu] %s: %s (%.1f s)\n", done, cases.size(), r.label.c_str(),
                   r.passed ? "pass" : ("FAIL: " + r.result).c_str(), r.realSeconds);
      it = running.erase(it);
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("%s", qm::proofTable(results).c_str());
  const std::string trucks = o.truck > 0 ? "Truck " + std::to_string(o.truck) : std::string("Trucks 1 to 5");
  std::printf("%s; wall time %.1f s with %zu parallel runs.\n", trucks.c_str(), wall, std::min(jobs, cases.size()));
  std::fflush(stdout);
  for (const qm::ProofResult& r : results) {
    if (!r.passed) return 1;
  }
  return 0;
}

int run(int argc, char** argv) {
  // `quillmoor save show FILE` and `quillmoor save write JSON OUT`: the save tool.
  if (argc > 1 && std::string_view(argv[1]) == "save") {
    return qm::saveToolMain(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
  }
  if (argc > 1 && std::string_view(argv[1]) == "validate") return runValidate(std::vector<std::string>(argv + 2, argv + argc));
  if (argc > 1 && std::string_view(argv[1]) == "prove") return runProve(std::vector<std::string>(argv + 2, argv + argc));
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

  if (o.markdown && !o.listTypes) usageError("--markdown goes with --list-types");
  if (o.listTypes) {
    const qm::Registry& registry = qm::Registry::global();
    std::fputs((o.markdown ? qm::typeReferenceMarkdown(registry) : qm::describeTypes(registry)).c_str(), stdout);
    return 0;
  }

  std::error_code ec;
  if (!std::filesystem::is_directory(o.contentDir, ec))
    usageError("--content-dir: '" + o.contentDir.string() + "' is not a directory");
  const std::filesystem::path dataDir = o.dataDir ? *o.dataDir : defaultDataDir();
  std::filesystem::create_directories(dataDir, ec);
  if (ec || !std::filesystem::is_directory(dataDir)) {
    const std::string why = ec ? ec.message() : std::string("it is not a directory");
    // A directory named on the command line is a bad command line; the default one
    // failing is the machine's problem.
    if (o.dataDir) usageError("--data-dir: cannot use '" + dataDir.string() + "': " + why);
    std::fprintf(stderr, "quillmoor: cannot use data directory '%s': %s\n", dataDir.string().c_str(), why.c_str());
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
  qm::AdSimulator& ads = engine.system<qm::AdSimulator>();
  ads.setInteractive(!headless);
  if (o.ads) (void)ads.settings().applyOption(*o.ads);
  if (o.mode) qm::MConstants::CurrentGameMode = *o.mode;
  if (o.level) qm::MConstants::CurrentLevelNumber = *o.level;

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
