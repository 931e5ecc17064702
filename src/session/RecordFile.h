#pragma once
// Loading and saving one of the game's record files (the profile, the promotion
// list) in the persistent data directory, the way their owners need it: a missing
// file is the first start; a file that exists but cannot be read is moved aside
// with a warning so that nothing of it is lost; a save replaces the file
// atomically and, when it fails, logs an error and leaves the old file as it was.

#include "platform/save/record.h"

#include <filesystem>
#include <string>

namespace qm {

class Engine;

class RecordFile {
 public:
  // `what` names the content in log lines ("profile"); `fileName` is "/Name".
  RecordFile(std::string what, const nrbf::RecordClass& cls) : what_(std::move(what)), cls_(cls) {}

  enum class Outcome { Missing, Loaded, Unreadable };

  // Reads the file into `record` (only when it reads whole). Logs "Path <path>"
  // when the file exists. Throws DataError for a bad file name or a missing data
  // directory.
  Outcome load(Engine& engine, const std::string& fileName, void* record);
  // Writes `record`; false (and an error logged) when it could not be saved.
  bool save(Engine& engine, const std::string& fileName, const void* record);

  static std::filesystem::path pathOf(const Engine& engine, const std::string& fileName);

 private:
  std::string what_;
  const nrbf::RecordClass& cls_;
  // Set when an unreadable file could not be moved aside: saving would overwrite it.
  std::filesystem::path blockedBy_;
};

}  // namespace qm
