#pragma once
// Recording and playing back runs (replay_file.h has the file).
//
// The recorder watches the engine's frames: at the start of each it keeps the
// frame's real seconds and the whole input state, and after each physics step a
// digest of the run's state (every simulated body's pose and velocities, every
// registered static class's fields: the session state and the level outcome).
// Whatever a harness does to the game between frames (the console's clicks and
// calls, the proof's autopilot) it reports as actions, or does through
// performReplayAction, which reports it.
//
// The player starts an engine where the recording started and runs the same
// frames with the same input and actions, comparing the digests step by step.

#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/core/value.h"
#include "platform/replay/replay_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm {

class SceneObject;

// The state digest of a run at this moment.
std::uint64_t runStateDigest(Engine& engine);

// An object's place in the scene, "2/0/5" (root index, then child indices), and back.
std::string placeOf(const SceneObject& object);
SceneObject* objectAtPlace(const Engine& engine, std::string_view place);

// Does an action (as the player does) and, when a recorder is running, records it.
// Throws DataError when the action cannot be done (no such object, type, operation).
Value performReplayAction(Engine& engine, const ReplayAction& action);

// What a recording starts from, besides what the recorder reads from the engine.
struct ReplayStart {
  std::string gameVersion;
  std::filesystem::path contentDir;
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<std::string> keptTemplates;
  std::vector<std::string> dataFiles;  // names in the data directory to keep as they are now
  std::string mode;
  std::int32_t level = 0;
};

class ReplayRecorder final : public FrameObserver {
 public:
  // Starts recording now: reads the start state and watches the engine's frames
  // until finish or destruction.
  ReplayRecorder(Engine& engine, const ReplayStart& start);
  ~ReplayRecorder() override;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  // The recorder watching `engine`, if one does.
  static ReplayRecorder* of(const Engine& engine);

  // An action done between frames; it goes with the next frame.
  void noteAction(ReplayAction action);
  // Keeps the path of this object (a ghost's) from the next step on.
  void follow(const SceneObject& object);
  bool following() const { return static_cast<bool>(followed_); }
  // The scene a run starts in, when the first load is not an action (a windowed run).
  void setScene(std::string scene);

  // Stops watching and returns the file, with the final state's digest.
  ReplayFile finish(std::string outcome = {}, double playSeconds = 0);
  bool finished() const { return finished_; }

  std::size_t frames() const { return file_.frames.size(); }
  std::uint64_t steps() const { return file_.stepDigests.size(); }

  void frameStarting(double realSeconds) override;
  void stepDone() override;

 private:
  Engine& engine_;
  ReplayFile file_;
  std::vector<ReplayAction> pending_;
  Ref<SceneObject> followed_;
  bool finished_ = false;
};

class ReplayPlayer final : public FrameObserver {
 public:
  // `engine` is fresh: made with a data directory of its own (the file's data files
  // are written there), deterministic loads and no browser.
  ReplayPlayer(Engine& engine, const ReplayFile& file);
  ~ReplayPlayer() override;
  ReplayPlayer(const ReplayPlayer&) = delete;
  ReplayPlayer& operator=(const ReplayPlayer&) = delete;

  // Restores the start state (data files, clocks, random numbers, kept templates,
  // static fields). Throws ReplayError when the file asks for what cannot be done.
  void start();
  bool atEnd() const { return next_ >= file_.frames.size(); }
  // Runs the next recorded frame, its actions first. A failing action throws
  // ReplayError naming the frame.
  void stepFrame();
  // After the last frame: the final actions and the final digest.
  void finish();

  std::size_t frameIndex() const { return next_; }
  std::uint64_t stepsRun() const { return steps_; }
  // The first physics step (from 1) whose state differs from the recording's, or
  // 0 while none does.
  std::uint64_t partedAtStep() const { return parted_; }
  std::uint64_t finalDigest() const { return finalDigest_; }
  bool finishedRun() const { return finishedRun_; }
  // Whether the run so far (after finish: all of it) is the recorded one.
  bool matches() const;
  const ReplayFile& file() const { return file_; }

  void frameStarting(double realSeconds) override;
  void stepDone() override;

 private:
  void noteParted(std::uint64_t step) {
    if (parted_ == 0) parted_ = step;
  }
  Engine& engine_;
  const ReplayFile& file_;
  std::size_t next_ = 0;
  std::uint64_t steps_ = 0;
  std::uint64_t parted_ = 0;
  std::uint64_t finalDigest_ = 0;
  bool finishedRun_ = false;
  bool inFrame_ = false;
};

}  // namespace qm
