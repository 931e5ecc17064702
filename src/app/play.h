#pragma once
// Playing the game: in a window (or, with --headless or without a display, a
// headless demo of a scene that prints what happens), or an automation script
// (docs/automation.md).

#include "app/command_line.h"
#include "session/MConstants.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qm {

struct PlayOptions {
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
  std::optional<MConstants::GAME_MODES> mode;  // the session a --scene starts in
  std::optional<int> level;
  bool verbose = false;
  std::optional<std::filesystem::path> record;  // write the run into this replay file
  std::optional<std::filesystem::path> replay;  // play this replay instead of the game
};

// Runs the game as the options say, with the types registered; the exit status.
int play(const PlayOptions& o);

}  // namespace qm
