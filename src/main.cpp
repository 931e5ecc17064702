// The quillmoor executable: plays the game (for now a headless demo of a scene,
// until rendering lands) or runs an automation script (docs/automation.md).

#include "platform/automation/console.h"
#include "platform/core/engine.h"
#include "platform/core/type_reference.h"
#include "platform/platform_types.h"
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

// There is no window yet: every run is headless, whatever the options say.
constexpr bool kHasRenderer = false;

constexpr int kExitBadUsage = 2;

struct Options {
  bool headless = false;
  std::optional<std::string> script;
  std::string scene = "Demo";
  bool sceneGiven = false;
  double seconds = 12.0;
  double frameDt = 1.0 / 60.0;
  std::uint64_t seed = 1;
  std::optional<std::filesystem::path> dataDir;
  std::filesystem::path contentDir = QM_DEFAULT_CONTENT_DIR;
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
    {"--headless", "", "run without a window (every run is headless until rendering lands)"},
    {"--script", "FILE", "run an automation script (implies --headless; - reads standard input)"},
    {"--scene", "NAME", "scene to play (default Demo); with --script, loaded before the script"},
    {"--seconds", "S", "game seconds the headless demo runs (default 12)"},
    {"--frame-dt", "S", "real seconds of one frame (default 1/60)"},
    {"--seed", "N", "seed of the run's random numbers (default 1)"},
    {"--data-dir", "DIR", "where saved data lives (default $XDG_DATA_HOME/quillmoor or ~/.local/share/quillmoor)"},
    {"--content-dir", "DIR", "where scenes/ and templates/ are read from (default " QM_DEFAULT_CONTENT_DIR ")"},
    {"--verbose", "", "with --script, echo the engine log to standard error"},
    {"--list-types", "", "print every component type and static class with its fields and operations, and exit"},
    {"--markdown", "", "with --list-types, print the reference as Markdown (docs/components.md)"},
    {"--help", "", "show this help and exit"},
    {"--version", "", "show the version and exit"},
};

void printHelp() {
  std::printf("Usage: quillmoor [options]\n       quillmoor save show FILE | save write JSON_FILE OUT_FILE\n\n");
  std::printf("Plays Quillmoor; without a renderer yet, it runs a headless demo of a scene and\n");
  std::printf("prints what happens. With --script it runs an automation script instead.\n\n");
  std::printf("Options:\n");
  for (const OptionHelp& o : kOptions) {
    std::string head = std::string(o.name) + (*o.value ? " " : "") + o.value;
    std::printf("  %-20s %s\n", head.c_str(), o.help);
  }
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
  std::printf("Quillmoor \u2014 headless demo of scene %s (no renderer yet)\n", o.scene.c_str());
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
    std::fprintf(stderr, "quillmoor: cannot use data directory '%s': %s\n", dataDir.string().c_str(),
                 ec ? ec.message().c_str() : "not a directory");
    return 1;
  }

  const bool scripted = o.script.has_value();
  const bool headless = o.headless || scripted || !kHasRenderer;
  qm::EngineConfig config;
  config.contentDir = o.contentDir;
  config.dataDir = dataDir;
  config.seed = o.seed;
  config.deterministicLoads = headless;
  config.launchBrowser = !headless && !scripted;
  qm::Engine engine(config);

  return scripted ? runScript(engine, o) : runDemo(engine, o);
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
