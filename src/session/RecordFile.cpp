/*
 * Loads a record from its file and saves it back, with the aim that a file which cannot be read is
 * not lost. Loading ends as Missing, Loaded or Unreadable; an unreadable file is renamed aside,
 * and if even that fails its path is remembered in blockedBy_. Saving checks that path first, so a
 * load has to come before the first save for the protection to work.
 */
#include "session/RecordFile.h"

#include "platform/core/engine.h"
#include "platform/save/save_file.h"

#include <system_error>

namespace qm {

// Throws when no directory is set. loadInto lets that reach its caller, while saveFrom catches it,
// logs it and returns false.
std::filesystem::path RecordFileBase::pathOf(const Engine& engine, const std::string& fileName) {
  if (engine.dataDirectory().empty()) throw DataError("no persistent data directory is set");
  return dataFilePath(engine.dataDirectory(), fileName);
}

RecordFileBase::Outcome RecordFileBase::loadInto(Engine& engine, const std::string& fileName, void* record) {
  const std::filesystem::path path = pathOf(engine, fileName);
  // A save cut short by a kill leaves its temporary file; nothing else removes it.
  if (const std::size_t removed = removeLeftoverTemporaries(path); removed > 0)
    engine.log().info("removed " + std::to_string(removed) + " temporary file(s) left by an unfinished save of " +
                      path.string());
  std::error_code ec;
  // Does not follow links, so a dangling link counts as present. A status error other than absence
  // also goes on to the read, so a file that cannot be examined is not reported as Missing.
  const auto status = std::filesystem::symlink_status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return Outcome::Missing;
  engine.log().info("Path " + path.string());
  try {
    const std::vector<std::uint8_t> bytes = readWholeFile(path);
    const nrbf::Graph graph = nrbf::parse(bytes, cls_.known());
    // Binding fills a separate object, so a throw halfway leaves the caller's record untouched.
    std::shared_ptr<void> loaded = cls_.make();
    nrbf::bind(graph, cls_, loaded.get());
    // Only a record read whole replaces the one in memory (which stays the same object).
    cls_.moveInto(record, loaded.get());
    return Outcome::Loaded;
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    try {
      // Moving the file away frees the path, so the next save does not overwrite the old content.
      const std::filesystem::path aside = moveAside(path, "unreadable");
      engine.log().warning(path.string() + " could not be read (" + reason + "); it is kept as " +
                           aside.filename().string() + " and a fresh " + what_ + " is used");
    } catch (const std::exception& m) {
      // From here on saveFrom refuses this path; nothing in these two methods clears it again.
      blockedBy_ = path;
      engine.log().error(path.string() + " could not be read (" + reason + ") nor moved aside (" + m.what() +
                         "); a fresh " + what_ + " is used and not saved this run, so the file stays as it is");
    }
    return Outcome::Unreadable;
  }
}

bool RecordFileBase::saveFrom(Engine& engine, const std::string& fileName, const void* record) {
  // Declared outside the try so the handler can name it; it is still empty if pathOf threw, and
  // the message then uses fileName.
  std::filesystem::path path;
  try {
    path = pathOf(engine, fileName);
    if (!blockedBy_.empty() && blockedBy_ == path) {
      engine.log().error("The " + what_ + " is not saved: " + path.string() +
                         " could not be read nor moved aside, and saving would overwrite it");
      return false;
    }
    // Encoding comes before any disk access, so a record that fails to encode leaves the file
    // alone.
    const std::vector<std::uint8_t> bytes = nrbf::encode(cls_, record);
    // The folder may not exist at the first save; an existing one is no error.
    std::filesystem::create_directories(path.parent_path());
    writeFileAtomically(path, bytes);
    return true;
  } catch (const std::exception& e) {
    engine.log().error("Saving the " + what_ + " to " + (path.empty() ? fileName : path.string()) + " failed (" +
                       e.what() + "); the file on disk is unchanged");
    return false;
  }
}

}  // namespace qm
