#pragma once
// What the level designer's commands share: their options, a scratch data
// directory and the headless engine they run the game in.

#include "app/command_line.h"
#include "platform/core/engine.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct ToolOptions {
  std::filesystem::path contentDir = defaultContentDir();
  int jobs = 0;  // 0: one per processor
  int truck = 1;  // 0: every truck of the garage in turn
  std::optional<std::filesystem::path> replays;  // prove: a folder for one replay per case
  std::vector<std::string> words;
};

// Reads the options of `tool` ("validate", "prove"); --jobs and --truck only when
// `takesJobs`. A bad option is a usage error.
ToolOptions parseToolOptions(const std::string& tool, const std::vector<std::string>& args, bool takesJobs);

// A scratch data directory for headless tool runs (nothing of the player's is
// touched); makeScratchFolder says why when there is none to be had.
struct ScratchDir {
  std::filesystem::path path;
  explicit ScratchDir(const std::string& name);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// The settings of a deterministic tool run: seed 1, scenes loaded in the frame
// they are asked for, no browser.
EngineConfig toolEngineConfig(const std::filesystem::path& contentDir, const std::filesystem::path& dataDir);

// A deterministic headless engine on the options' content and `dataDir`.
std::unique_ptr<Engine> toolEngine(const ToolOptions& o, const std::filesystem::path& dataDir);

}  // namespace qm
