#pragma once
// The autopilot proof: plays a level of a gameplay scene headless, the way a player
// does (the real spawn, the mission panel's start button, the real triggers), with
// the player's truck driven by its own autopilot along the route the level gives for
// it (its "ProofRoute", docs/scene-format.md), and judges whether it was finished:
//   - a numbered level: the level end shows the win (lap levels: after the player's
//     laps), within the time limit with at least a tenth of it to spare;
//   - a lap level also once as started without a profile owner, so its opponents
//     race: with the player's truck off the track, every opponent finishes its laps;
//   - free roam: one load cycle, from empty to full, the unload at a drop-off and
//     empty again with the bin stops back;
//   - parking: every bay of the start's chain counted, without a loss.
// A level is played as the game plays it: with the profile owner of a new profile
// (so opponents stay hidden and the lap count follows the rank) and the case's truck.
// The session state is process-wide, so cases run one after another in a process
// (or in processes of their own).

#include "platform/core/engine.h"
#include "session/MConstants.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qm {

struct ProofCase {
  MConstants::GAME_MODES mode = MConstants::GAME_MODES::LEVEL;
  std::string scene;
  std::int32_t number = 1;  // the level number, or the parking start; unused in free roam (the
                            // level number stays as the session starts it, 1)
  std::string label;        // "city 3", "snow 4", "free roam", "parking 2"
  std::int32_t truck = 1;   // the garage number of the truck it is to be driven with
};

struct ProofResult {
  std::string label;
  bool passed = false;
  std::string result;      // "won", "cycle done", "5 bays", or what went wrong
  double timeUsed = 0;     // game seconds of play
  double timeLimit = 0;    // 0: none
  bool survival = false;   // the limit is the time to last, not a deadline
  double opponentsTime = 0;  // lap levels: when the last opponent finished (game s after the start), else 0
  double realSeconds = 0;  // wall-clock time of the run
};

struct ProofOptions {
  double frameSeconds = 0.04;  // each frame two physics steps
  double untimedLimit = 900;   // game seconds an untimed case may take
  double requiredMargin = 0.1;  // share of a time limit that must be left
  std::string profileOwner = "PlayerDataController";  // template of the profile owner; empty: none
  // When set, the run as played is recorded into this replay file (the game version
  // goes into it); a replay that cannot be written fails the case.
  std::filesystem::path replayFile;
  std::string gameVersion;
};

// The cases of a content directory: the 15 campaign levels, the 15 mountain levels
// (each in its scene by the session's rule), free roam, and every parking start
// (counted by loading the parking scene in `engine`; when it cannot be loaded one
// case stands for it, and fails).
std::vector<ProofCase> proofCases(Engine& engine);

// Plays one case in `engine` (its scene replaces whatever is loaded). Resets the
// session state first.
ProofResult runProof(Engine& engine, const ProofCase& c, const ProofOptions& options = {});

// The result table: level, result, time used, time limit, margin.
std::string proofTable(const std::vector<ProofResult>& results);

// One result as one line of text and back (for results sent between processes).
std::string encodeProofResult(const ProofResult& r);
bool decodeProofResult(const std::string& line, ProofResult& r);

}  // namespace qm
