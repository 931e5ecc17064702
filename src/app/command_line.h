#pragma once
// What every command of the quillmoor executable shares: how a bad command line is
// reported, and where the game's content is found.

#include <filesystem>
#include <string>

namespace qm {

// The exit status of a bad command line or script.
constexpr int kExitBadUsage = 2;

// A bad command line: the message has been printed.
struct UsageError {};

// Prints "quillmoor: MESSAGE" and a pointer to --help, and throws UsageError.
[[noreturn]] void usageError(const std::string& message);

// The game's version ("0.1.0-dev"), as --version prints it and replays record it.
const char* gameVersion();

// The installed game's content lies beside its binary (<prefix>/bin/quillmoor ->
// <prefix>/share/quillmoor); a build runs on the source tree's data/.
std::filesystem::path defaultContentDir();

// Why `file` cannot be written ("" when it can): it is a folder, its folder is
// missing, or the folder refuses a file. The probe sits beside it and is removed;
// an existing file is left as it is.
std::string unwritableOutput(const std::filesystem::path& file);

// Makes the data directory `dir`, and the folders above it, where they are
// missing; why it cannot be used ("" when it can): a file stands where it or a
// folder above it should be, or the system refuses the new folder.
std::string prepareDataDir(const std::filesystem::path& dir);

// Why `dir` is no folder to read from ("" when it is one): it is missing, or a
// file stands there.
std::string notAFolder(const std::filesystem::path& dir);

// A new, empty folder for a run's scratch files in the system's temporary folder
// ($TMPDIR, else /tmp), named after `name` and the process. Throws
// std::runtime_error, naming the folder and the reason, when none can be made.
std::filesystem::path makeScratchFolder(const std::string& name);

}  // namespace qm
