/*
 * Gathers what a recording must remember about how a run began, and applies it again when the
 * recording is rerun. gameReplayStart packs version, content, ads settings, mode and level;
 * applyReplaySettings puts the ads part back on an engine. rerunReplay does that before it builds
 * the player, then steps to the end and reports how the run compared. replayOriginDifference only
 * words a mismatch and stops nothing.
 */
#include "app/replay_setup.h"

#include "app/command_line.h"
#include "platform/ads/ad_simulator.h"
#include "platform/core/reflection.h"
#include "session/MConstants.h"

namespace qm {

ReplayStart gameReplayStart(const Engine& engine, const std::string& adsOption, bool adsInteractive) {
  ReplayStart start;
  start.gameVersion = gameVersion();
  start.contentDir = engine.config().contentDir;
  if (!adsOption.empty()) start.settings.emplace_back("ads", adsOption);
  // Written even when false: its presence is what tells applyReplaySettings that the run had
  // simulated ads.
  start.settings.emplace_back("adsInteractive", adsInteractive ? "1" : "0");
  start.dataFiles = {"GameState.Gd", "Promodata.Gd"};
  start.mode = enumInfo(typeid(MConstants::GAME_MODES)).nameOf(static_cast<std::int64_t>(MConstants::CurrentGameMode));
  start.level = MConstants::CurrentLevelNumber;
  return start;
}

void applyReplaySettings(Engine& engine, const ReplayFile& file) {
  // Only a run that had the simulated ads gets them: the ads' counters are part of
  // the state.
  const std::string* interactive = file.setting("adsInteractive");
  if (!interactive) return;
  AdSimulator& ads = engine.system<AdSimulator>();
  ads.setInteractive(*interactive == "1");
  if (const std::string* option = file.setting("ads")) {
    if (const std::string error = ads.settings().applyOption(*option); !error.empty())
      throw ReplayError("the replay's ads settings '" + *option + "' are not understood: " + error);
  }
}

std::string replayOriginDifference(const ReplayFile& file, const std::filesystem::path& contentDir) {
  std::string out;
  if (file.gameVersion != gameVersion())
    out = "recorded by quillmoor " + file.gameVersion + " (this is " + gameVersion() + ")";
  const std::uint64_t here = contentDigest(contentDir);
  if (file.contentDigest != here) {
    if (!out.empty()) out += " and ";
    out += "recorded with other content (digest " + hexDigest(file.contentDigest) + ", '" + contentDir.string() +
           "' has " + hexDigest(here) + ")";
  }
  return out;
}

ReplayCheck rerunReplay(Engine& engine, const ReplayFile& file) {
  applyReplaySettings(engine, file);
  ReplayPlayer player(engine, file);
  player.start();
  ReplayCheck check;
  std::size_t frameAtParting = 0;
  try {
    while (!player.atEnd()) {
      player.stepFrame();
      // frameIndex() is read after the step, when it already counts the frame just run, so 0 can
      // mean "not seen yet".
      if (player.partedAtStep() != 0 && frameAtParting == 0) frameAtParting = player.frameIndex();
    }
    player.finish();
  } catch (const ReplayError& e) {
    // Only errors from stepping and finishing end up here; those from the settings or the start
    // reach the caller.
    check.error = e.what();
  }
  engine.log().clear();
  check.steps = player.stepsRun();
  check.partedAtStep = player.partedAtStep();
  check.partedAtFrame = frameAtParting != 0 ? frameAtParting : player.frameIndex();
  // With a start at 0 s and steps of 0.02 s, parting at step 150 gives 3 s.
  check.partedAtTime = file.clock.fixedTime + static_cast<double>(check.partedAtStep) * file.clock.clock.fixedDeltaTime;
  check.digest = player.finalDigest();
  check.same = check.error.empty() && player.matches();
  return check;
}

}  // namespace qm
