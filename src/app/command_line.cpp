/*
 * Holds the checks and default paths that a run needs before the engine starts. The path checks
 * answer with a reason as text, empty meaning success, and take std::error_code overloads so that
 * a failing lookup becomes an answer instead of an exception. The caller decides whether that
 * reason becomes a usage error, which prints and throws, or a plain failure.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace qm {

namespace {

// The nearest of `dir` and the folders above it that exists, when that is no folder.
std::optional<std::filesystem::path> fileInTheWay(const std::filesystem::path& dir) {
  std::error_code ec;
  // With a file at /a/save and dir /a/save/x, the first lookup finds nothing and the step up
  // returns /a/save.
  for (std::filesystem::path p = dir; !p.empty(); p = p.parent_path()) {
    if (std::filesystem::exists(p, ec)) {
      if (std::filesystem::is_directory(p, ec)) return std::nullopt;
      return p;
    }
    // The root is its own parent, so without this the loop would never end; a relative path runs
    // out to empty instead.
    if (p == p.parent_path()) break;
  }
  return std::nullopt;
}

}  // namespace

const char* gameVersion() {
#ifdef QM_VERSION
  return QM_VERSION;
#else
  return "0.1.0-dev";
#endif
}

void usageError(const std::string& message) {
  std::fprintf(stderr, "quillmoor: %s\nTry 'quillmoor --help' for the options.\n", message.c_str());
  // Callers count on not coming back: defaultDataDir in play.cpp uses HOME right after its null
  // check.
  throw UsageError{};
}

std::filesystem::path defaultContentDir() {
#ifdef QM_INSTALLED_CONTENT_DIR
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.parent_path().filename() == std::filesystem::path(QM_INSTALLED_BIN_DIR).filename()) {
    // Two steps up drop the binary's name and its folder: /opt/q/bin/quillmoor gives /opt/q.
    const std::filesystem::path dir = exe.parent_path().parent_path() / QM_INSTALLED_CONTENT_DIR;
    if (std::filesystem::is_directory(dir / "scenes", ec)) return dir;
  }
#endif
  return QM_DEFAULT_CONTENT_DIR;
}

std::string unwritableOutput(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return "it is a folder";
  // A bare name such as run.rec has an empty parent and means the current folder.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(dir, ec)) return "the folder '" + dir.string() + "' does not exist";
  // A device or a pipe is written where it stands: it is opened, not probed beside.
  const std::filesystem::file_status st = std::filesystem::status(file, ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    // Without O_NONBLOCK, opening a pipe that has no reader would wait for one; with it the open
    // fails at once.
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::error_code(errno, std::generic_category()).message();
    ::close(fd);
    return "";
  }
  // Opening the target itself with "wb" would empty an existing file.
  const std::filesystem::path probe = file.string() + ".part";
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) return std::error_code(errno, std::generic_category()).message();
  std::fclose(f);
  std::filesystem::remove(probe, ec);
  return "";
}

std::string prepareDataDir(const std::filesystem::path& dir) {
  if (const std::optional<std::filesystem::path> file = fileInTheWay(dir))
    return *file == dir ? "it is a file, not a folder" : "'" + file->string() + "' is a file, not a folder";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The return value is also false when the folder already existed, so only ec tells a failure.
  if (ec) return "the folder cannot be made: " + ec.message();
  return "";
}

std::string notAFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return "";
  if (std::filesystem::exists(dir, ec)) return "it is a file, not a folder";
  return "there is no such folder";
}

std::filesystem::path makeScratchFolder(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    // The variables the system's temporary folder is taken from, in that order.
    std::string named = "the temporary folder";
    for (const char* var : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
      if (const char* v = std::getenv(var); v && *v) {
        named = std::string(var) + " '" + v + "'";
        break;
      }
    }
    throw std::runtime_error("no folder for scratch files: " + named + " is no folder (" + ec.message() + ")");
  }
  const std::filesystem::path dir = base / ("quillmoor-" + name + "-" + std::to_string(getpid()));
  // Process numbers come round again, so an earlier run may have left a folder of this name.
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::runtime_error("cannot make the scratch folder '" + dir.string() + "': " + ec.message());
  return dir;
}

}  // namespace qm
