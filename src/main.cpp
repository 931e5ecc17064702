// The quillmoor executable: reads the command line and hands it to the command it
// names: playing the game (app/play.h), the save tool (tools/SaveTool.h) or a
// level designer's tool (tools/commands.h).

#include "app/command_line.h"
#include "app/play.h"
#include "game_types.h"
#include "platform/ads/ad_simulator.h"
#include "platform/core/reflection.h"
#include "platform/core/type_reference.h"
#include "platform/platform_types.h"
#include "session/MConstants.h"
#include "tools/SaveTool.h"
#include "tools/commands.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using qm::usageError;

// The command line of a run that plays: what it plays, and what it prints instead.
struct Options {
  qm::PlayOptions play;
  bool listTypes = false;
  bool markdown = false;
  bool help = false;
  bool version = false;
};

// One row of the option table. parseOptions() looks names up in it and reads from the value column
// whether an argument must follow; printHelp() prints the same rows.
struct OptionHelp {
  const char* name;
  const char* value;  // empty for flags
  const char* help;
};

// Adding an option takes a row here and a branch in parseOptions(): a row without a branch would
// be accepted and then do nothing.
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
    {"--data-dir", "DIR", "where saved data lives, made when missing (default $XDG_DATA_HOME/quillmoor or ~/.local/share/quillmoor)"},
    {"--content-dir", "DIR", "where scenes/ and templates/ are read from (default below)"},
    {"--mode", "MODE", "game mode --scene starts in: FREE, LEVEL, TRUCK_PARKING or MOUNTAIN_LEVELS"},
    {"--level", "N", "level number --scene starts at (1 to 15)"},
    {"--ads", "SETTINGS", "simulated ads: never, always, fill=F, load=S, viewer=player|watch|skip (comma-separated)"},
    {"--verbose", "", "with --script, echo the engine log to standard error"},
    {"--record", "FILE", "record the run (window, demo or script) into a replay file"},
    {"--replay", "FILE", "play a replay in the window; with --headless, run it again and print its outcome; with --screenshot, write its frame number --frames (default 1); it plays in a data directory of its own"},
    {"--list-types", "", "print every component type and static class with its fields and operations, and exit"},
    {"--markdown", "", "with --list-types, print the reference as Markdown (docs/components.md)"},
    {"--help", "", "show this help and exit"},
    {"--version", "", "show the version and exit"},
};

// The option list comes from kOptions, but the command synopses and their descriptions are written
// out here and need changing by hand when kCommands changes.
void printHelp() {
  std::printf("Usage: quillmoor [options]\n       quillmoor save show FILE | save write JSON_FILE OUT_FILE\n");
  std::printf("       quillmoor validate [--content-dir DIR] [SCENE...]\n");
  std::printf("       quillmoor prove [--content-dir DIR] [--jobs N] [--truck N|all] [--replays DIR] [CASE...]\n");
  std::printf("       quillmoor replay verify [--content-dir DIR] [--jobs N] FILE|DIR...\n");
  std::printf("       quillmoor benchmark [SCENE...] [--json FILE] [--plot FILE.png] [--quality N] [--headless]\n");
  std::printf("                 [--frames N] [--warmup N] [--size WxH] [--content-dir DIR] [--data-dir DIR]\n\n");
  std::printf("Plays Quillmoor in a 1280x720 window (F11 fullscreen). Without a display, or with\n");
  std::printf("--headless, it runs a headless demo of a scene and prints what happens. With --script\n");
  std::printf("it runs an automation script instead.\n\n");
  std::printf("Options:\n");
  for (const OptionHelp& o : kOptions) {
    std::string head = std::string(o.name) + (*o.value ? " " : "") + o.value;
    // Pads name and placeholder to 20 columns, so "--content-dir DIR", 17 characters, gets three
    // more spaces; one longer than 20 would push its text out of line.
    std::printf("  %-20s %s\n", head.c_str(), o.help);
  }
  // The help row of --content-dir says "default below" and means this line.
  std::printf("\nContent directory: %s\n", qm::defaultContentDir().string().c_str());
  std::printf("\nvalidate checks gameplay scenes (all five by default) and prints one line per problem.\n");
  std::printf("prove plays every level, free roam and every parking start with the truck's autopilot\n");
  std::printf("and prints a table; CASE picks cases by label (\"city\", \"snow-4\", \"parking\"); --replays\n");
  std::printf("writes one replay of each case into DIR.\n");
  std::printf("replay verify plays replays again headless and names the first step where a run parted.\n");
  std::printf("benchmark drives each scene (city, snow, summer, free-roam, parking, menu; all by default)\n");
  std::printf("the same way every run and prints its frame rates and where a frame's time goes; --headless\n");
  std::printf("draws offscreen. --json and --plot also write the figures and a frame-time graph.\n");
  std::printf("\nA replay in the window: Space pauses, Right steps a frame while paused, Up and Down\n");
  std::printf("change the speed (0.25x to 4x), C goes through the scene's cameras, F flies a free\n");
  std::printf("camera (W A S D, Q E, drag to look), Escape ends.\n");
  std::printf("\nExit status: 0 success, 1 the game or a script expectation failed (or a problem was\n");
  std::printf("found, or a level was not finished), 2 bad usage or script.\n");
}

// Accepts the text only if the whole of it is a number: "1.5" passes, "1.5s" stops short of the
// end and is refused. from_chars also reads "inf" and "nan", hence the isfinite test.
double parseSeconds(const std::string& option, const std::string& text) {
  double d = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(d) || d <= 0)
    usageError(option + " takes a number of seconds greater than 0, not '" + text + "'");
  return d;
}

// Parsing into an unsigned type with from_chars refuses a minus sign, so "-1" is an error and does
// not wrap round to a huge seed; a number past 64 bits fails through ec.
std::uint64_t parseSeed(const std::string& text) {
  std::uint64_t n = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
    usageError("--seed takes a whole number from 0 to 18446744073709551615, not '" + text + "'");
  return n;
}

// Handles an argument in three steps: split off a value joined by "=", find the option's row in
// kOptions, then fetch the value and store it. A repeated option overwrites its earlier value. The
// checks depend on usageError() not returning, since the code after them uses known and the parsed
// numbers without testing again.
Options parseOptions(int argc, char** argv) {
  Options o;
  qm::PlayOptions& p = o.play;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first "=" only, so "--ads=load=2" becomes the option "--ads" with the value
      // "load=2".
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
      // A lone "-" counts as a stray argument, not as an option.
      if (arg.rfind("-", 0) == 0 && arg != "-") usageError("unknown option '" + arg + "'");
      usageError("unexpected argument '" + arg + "'");
    }
    std::string value;
    if (*known->value) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < argc) {
        // Takes the next argument whatever it looks like, so "--script -" works, and "--frames
        // --headless" fails as a bad number of frames. Advancing i keeps the loop from reading the
        // value as an option.
        value = argv[++i];
      } else {
        usageError(arg + " needs a value (" + known->value + ")");
      }
      // Catches "--scene=" and an empty quoted argument, so the branches below never see an empty
      // value for an option that needs one.
      if (value.empty()) usageError(arg + " needs a value (" + known->value + "), not an empty one");
    } else if (inlineValue) {
      usageError(arg + " takes no value");
    }

    if (arg == "--headless") {
      p.headless = true;
    } else if (arg == "--script") {
      p.script = value;
    } else if (arg == "--scene") {
      p.scene = value;
      // The name alone could not tell a scene the user asked for from the default one.
      p.sceneGiven = true;
    } else if (arg == "--seconds") {
      p.seconds = parseSeconds(arg, value);
    } else if (arg == "--frames") {
      int n = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The pointer test refuses trailing text such as "10x", and n < 1 refuses zero and
      // negatives, which from_chars does parse into an int.
      if (ec != std::errc() || ptr != value.data() + value.size() || n < 1)
        usageError("--frames takes a whole number of frames from 1 up, not '" + value + "'");
      p.frames = n;
    } else if (arg == "--quality") {
      int n = -1;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec != std::errc() || ptr != value.data() + value.size() || n < 0 || n > 5)
        usageError("--quality takes a level from 0 to 5, not '" + value + "'");
      p.quality = n;
    } else if (arg == "--screenshot") {
      p.screenshot = value;
    } else if (arg == "--mode") {
      using M = qm::MConstants::GAME_MODES;
      // Names match exactly, capitals included: "free" is refused.
      if (value == "FREE") p.mode = M::FREE;
      else if (value == "LEVEL") p.mode = M::LEVEL;
      else if (value == "TRUCK_PARKING") p.mode = M::TRUCK_PARKING;
      else if (value == "MOUNTAIN_LEVELS") p.mode = M::MOUNTAIN_LEVELS;
      else usageError("--mode takes FREE, LEVEL, TRUCK_PARKING or MOUNTAIN_LEVELS, not '" + value + "'");
    } else if (arg == "--level") {
      int n = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec != std::errc() || ptr != value.data() + value.size() || n < 1 || n > 15)
        usageError("--level takes a level number from 1 to 15, not '" + value + "'");
      p.level = n;
    } else if (arg == "--frame-dt") {
      p.frameDt = parseSeconds(arg, value);
    } else if (arg == "--seed") {
      p.seed = parseSeed(value);
    } else if (arg == "--data-dir") {
      p.dataDir = value;
    } else if (arg == "--content-dir") {
      p.contentDir = value;
    } else if (arg == "--ads") {
      // check is a throwaway: it parses the settings now so that a mistake is reported as a usage
      // error, while PlayOptions keeps the text.
      qm::AdSettings check;
      if (const std::string error = check.applyOption(value); !error.empty()) usageError("--ads: " + error);
      p.ads = value;
    } else if (arg == "--verbose") {
      p.verbose = true;
    } else if (arg == "--record") {
      p.record = value;
    } else if (arg == "--replay") {
      p.replay = value;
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

// The commands a first word names; without one, the run plays the game.
struct Command {
  const char* name;
  // Gets the words after the command's name; its result becomes the exit status.
  int (*run)(const std::vector<std::string>& args);
};

constexpr Command kCommands[] = {
    // `quillmoor save show FILE` and `quillmoor save write JSON OUT`: the save tool.
    {"save", [](const std::vector<std::string>& args) { return qm::saveToolMain(args, std::cout, std::cerr); }},
    {"validate", qm::validateCommand},
    {"prove", qm::proveCommand},
    {"replay", qm::replayCommand},
    {"benchmark", qm::benchmarkCommand},
};

// Tries the commands first, and only against the first argument: "quillmoor --headless save" goes
// to parseOptions(), which refuses "save" as unexpected. Without a command, help comes before
// version, then the type listing, then play.
int run(int argc, char** argv) {
  for (const Command& command : kCommands) {
    // The command receives what follows its name: "replay verify a" passes "verify" and "a"; with
    // nothing after the name the vector is empty.
    if (argc > 1 && std::string_view(argv[1]) == command.name)
      return command.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  // The whole line is parsed before anything acts on it, so a bad option fails even beside --help.
  const Options o = parseOptions(argc, argv);
  if (o.help) {
    printHelp();
    return 0;
  }
  if (o.version) {
    std::printf("quillmoor %s\n", qm::gameVersion());
    return 0;
  }

  // The listing below prints what the global registry holds, so the types have to be in it first;
  // --help and --version return without it.
  qm::registerPlatformTypes();
  qm::registerGameTypes();

  if (o.markdown && !o.listTypes) usageError("--markdown goes with --list-types");
  if (o.listTypes) {
    const qm::Registry& registry = qm::Registry::global();
    // The string lives until the end of the statement, so c_str() stays valid through the call;
    // fputs prints a % in it as it stands.
    std::fputs((o.markdown ? qm::typeReferenceMarkdown(registry) : qm::describeTypes(registry)).c_str(), stdout);
    return 0;
  }

  return qm::play(o.play);
}

}  // namespace

// Turns exceptions from run() into an exit status. Handlers are tried in order, so the one for
// UsageError stands before the general one and gives bad usage its own status; it prints nothing
// itself. Other standard exceptions are reported on standard error with status 1.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const qm::UsageError&) {
    return qm::kExitBadUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillmoor: %s\n", e.what());
    return 1;
  }
}
