#pragma once
// The replay file: what a run needs to be played again step for step (the start
// state, each frame's real duration, input and outside actions), the digests that
// tell where a new run parts from it, and a path of one object for ghosts.
//
// Layout: "QMREPLAY", the format version (4 bytes, little-endian), sections (a tag
// byte, the length as a varint, the payload) and last the digest of every byte
// before it (8 bytes). The input stream is run-length coded: a frame that repeats
// the previous one's duration and input costs nothing beyond its run's count.

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/math.h"
#include "platform/core/random.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// A replay that cannot be read or written; the text says which file and where.
class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Something done to the game from outside between two frames (by the automation
// console or the autopilot proof): it cannot be re-made from input alone.
struct ReplayAction {
  enum class Kind : std::uint8_t { LoadScene = 1, TimeScale = 2, Call = 3, Set = 4, Show = 5 };
  Kind kind = Kind::LoadScene;
  std::string object;  // the target's place, "0/3/1" (root index, child index...); empty: a static class
  std::string type;    // component type or static class
  std::string name;    // operation, field, or the scene to load
  std::string value;   // JSON: Call's arguments (an array), Set's value, TimeScale's number, Show's flag
  bool operator==(const ReplayAction&) const = default;
};

struct ReplayFrame {
  double realSeconds = 0;
  InputSnapshot input;
  std::vector<ReplayAction> actions;  // done before the frame runs
};

// One pose of the followed object (every ReplayFile::kTrackSteps physics steps).
struct TrackSample {
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
};

struct ReplayFile {
  static constexpr std::uint32_t kFormatVersion = 1;
  static constexpr std::uint32_t kCheckpointSteps = 50;  // a full state digest this often
  static constexpr std::uint32_t kTrackSteps = 5;        // a path sample this often

  // --- what it is ---------------------------------------------------------------------
  std::string gameVersion;
  std::uint64_t contentDigest = 0;
  std::string scene;  // the first scene the run loaded
  std::string mode;   // the session's game mode and level number at the start (for messages)
  std::int32_t level = 0;

  // --- the start ----------------------------------------------------------------------
  Random::State random;
  ClockState clock;
  int qualityLevel = 2;
  std::vector<std::pair<std::string, std::string>> settings;  // the run's options (name, text)
  std::vector<std::pair<std::string, std::string>> statics;   // "Class.field" -> JSON value
  std::vector<std::string> keptTemplates;  // kept objects made from these templates before the start
  std::vector<std::pair<std::string, std::string>> dataFiles;  // data directory files (name, bytes)

  // --- the run ------------------------------------------------------------------------
  std::vector<ReplayFrame> frames;
  std::vector<ReplayAction> finalActions;  // after the last frame
  std::vector<std::uint16_t> stepDigests;  // the low bits of each physics step's state digest
  std::vector<std::uint64_t> checkpoints;  // the whole digest after every kCheckpointSteps-th step
  std::uint64_t trackFromStep = 0;         // path samples start after this step
  std::vector<TrackSample> track;

  // --- the end ------------------------------------------------------------------------
  std::uint64_t finalDigest = 0;
  std::string outcome;  // what the game says of the run's end ("won", "lost: TIME OVER!")
  double playSeconds = 0;  // game seconds from the start of play to the end (0: not a level)

  std::uint64_t steps() const { return stepDigests.size(); }
  const std::string* setting(std::string_view name) const;
};

std::string encodeReplay(const ReplayFile& file);
// Throws ReplayError naming `where` (the file) and the place of the fault.
ReplayFile decodeReplay(std::string_view bytes, const std::string& where);

// Written whole beside the target and renamed over it; a failure (a full disk, an
// unwritable folder) throws ReplayError and leaves no partial file, and an older
// replay of that name as it was. A device or a pipe is written as it stands.
void writeReplayFile(const std::filesystem::path& path, const ReplayFile& file);
ReplayFile readReplayFile(const std::filesystem::path& path);

// The digest of every file under a content directory (names and bytes).
std::uint64_t contentDigest(const std::filesystem::path& dir);

// "0123456789abcdef"
std::string hexDigest(std::uint64_t d);

}  // namespace qm
