#pragma once
// The player's runs of the numbered levels, kept in the data directory beside the
// profile (replays/<MODE>-<level>-last.qmr and -best.qmr, at most kMostFiles, the
// oldest removed first): the last run of each level and the best (fastest win).
// The best run drives a translucent ghost truck along its path while the level is
// played again; its time shows on the mission panel.
//
// A run is kept only in a normal game (the app turns keeping on) and only when no
// other recording or replay watches the frames; a failure to write is a warning,
// and the profile is never touched.

#include "platform/core/engine.h"
#include "session/MConstants.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace qm {

class LevelRuns {
 public:
  // The app turns keeping on for a normal game, with the version the files carry.
  static void setKeeping(bool on, const std::string& gameVersion = {});
  static bool keeping();
  static constexpr std::size_t kMostFiles = 60;

  // Whether ghosts are shown; kept in replays/ghosts (the console's "Ghosts.show").
  static bool ghostsShown(const Engine& engine);
  static void setGhostsShown(const Engine& engine, bool shown);

  // The mission panel's start button: a numbered level begins.
  static void levelStarted(Engine& engine);
  // The level end: the run is kept.
  static void levelEnded(Engine& engine);
  // Every frame of the gameplay scene: moves the ghost.
  static void frame(Engine& engine);
  // The scene is going: drops what was held for it.
  static void sceneEnded();

  static std::filesystem::path folder(const Engine& engine);
  static std::filesystem::path file(const Engine& engine, MConstants::GAME_MODES mode, std::int32_t level, bool best);
  // The best time of a level (game seconds of a won run), if one is kept.
  static std::optional<double> bestTime(const Engine& engine, MConstants::GAME_MODES mode, std::int32_t level);

  // The times of the last level end of a numbered level: the player's, the best
  // kept before it (a normal game), and whether this run became the new best.
  struct EndTimes {
    double seconds = 0;
    std::optional<double> best;
    bool newBest = false;
  };
  static std::optional<EndTimes> lastEnd();

  // Removes the oldest replays beyond `most` in the folder.
  static void prune(const std::filesystem::path& folder, std::size_t most);

  static void Register();
};

}  // namespace qm
