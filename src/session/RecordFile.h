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

// What RecordFile does for every record type; RecordFile<Record> gives it types.
class RecordFileBase {
 public:
  enum class Outcome { Missing, Loaded, Unreadable };

  static std::filesystem::path pathOf(const Engine& engine, const std::string& fileName);

 protected:
  // `what` names the content in log lines ("profile").
  RecordFileBase(std::string what, const nrbf::RecordClass& cls) : what_(std::move(what)), cls_(cls) {}
  // `record` is an object of cls_'s type.
  Outcome loadInto(Engine& engine, const std::string& fileName, void* record);
  bool saveFrom(Engine& engine, const std::string& fileName, const void* record);

 private:
  std::string what_;
  const nrbf::RecordClass& cls_;
  // Set when an unreadable file could not be moved aside: saving would overwrite it.
  std::filesystem::path blockedBy_;
};

// The file of one record type, which names its layout with a static recordType().
template <class Record>
class RecordFile : public RecordFileBase {
 public:
  // `what` names the content in log lines ("profile"); `fileName` is "/Name".
  explicit RecordFile(std::string what) : RecordFileBase(std::move(what), Record::recordType()) {}

  // Reads the file into `record` (only when it reads whole). Logs "Path <path>"
  // when the file exists. Throws DataError for a bad file name or a missing data
  // directory.
  Outcome load(Engine& engine, const std::string& fileName, Record& record) {
    return loadInto(engine, fileName, &record);
  }
  // Writes `record`; false (and an error logged) when it could not be saved.
  bool save(Engine& engine, const std::string& fileName, const Record& record) {
    return saveFrom(engine, fileName, &record);
  }
};

}  // namespace qm
