#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace qm {

const char* gameVersion() {
#ifdef QM_VERSION
  return QM_VERSION;
#else
  return "0.1.0-dev";
#endif
}

void usageError(const std::string& message) {
  std::fprintf(stderr, "quillmoor: %s\nTry 'quillmoor --help' for the options.\n", message.c_str());
  throw UsageError{};
}

std::filesystem::path defaultContentDir() {
#ifdef QM_INSTALLED_CONTENT_DIR
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.parent_path().filename() == std::filesystem::path(QM_INSTALLED_BIN_DIR).filename()) {
    const std::filesystem::path dir = exe.parent_path().parent_path() / QM_INSTALLED_CONTENT_DIR;
    if (std::filesystem::is_directory(dir / "scenes", ec)) return dir;
  }
#endif
  return QM_DEFAULT_CONTENT_DIR;
}

std::string unwritableOutput(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return "it is a folder";
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(dir, ec)) return "the folder '" + dir.string() + "' does not exist";
  const std::filesystem::path probe = file.string() + ".part";
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) return std::error_code(errno, std::generic_category()).message();
  std::fclose(f);
  std::filesystem::remove(probe, ec);
  return "";
}

}  // namespace qm
