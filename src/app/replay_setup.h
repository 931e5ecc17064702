#pragma once
// What playing, recording and checking replays share: the options a recording
// keeps, and re-running a replay headless.

#include "platform/core/engine.h"
#include "platform/replay/replay.h"

#include <filesystem>
#include <string>

namespace qm {

// The start of a recording of a run of this game: its version and content, the
// saved files it reads, the ads settings and the session's mode and level.
ReplayStart gameReplayStart(const Engine& engine, const std::string& adsOption, bool adsInteractive);

// Sets the options a recording kept (ads) on a fresh engine.
void applyReplaySettings(Engine& engine, const ReplayFile& file);

// What differs between the file's game and content and this one's ("" when
// nothing does): "recorded by quillmoor 0.2.0 (this is 0.1.0-dev)"...
std::string replayOriginDifference(const ReplayFile& file, const std::filesystem::path& contentDir);

// The result of re-running a replay headless.
struct ReplayCheck {
  bool same = false;
  std::uint64_t steps = 0;
  std::uint64_t partedAtStep = 0;  // 0: none
  std::size_t partedAtFrame = 0;   // the frame (from 1) that ran that step
  double partedAtTime = 0;         // game seconds at that step
  std::uint64_t digest = 0;        // the final digest of this run
  std::string error;               // an action that could not be done
};

// Re-runs the replay in `engine` (fresh, deterministic, on a data directory of its
// own). Throws ReplayError when the file's start cannot be made.
ReplayCheck rerunReplay(Engine& engine, const ReplayFile& file);

}  // namespace qm
