#pragma once
// Whole-file reads and writes for saved data: a write goes to a temporary file in
// the same directory, is flushed to disk and renamed over the old file, so a crash
// leaves either the old file or the new one, whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace qm {

// The largest saved file read whole: far above any profile.
inline constexpr std::size_t kMostSaveFileBytes = 16u << 20;

// Reads a whole regular file. Throws std::system_error (cannot open or read) or
// DataError (not a regular file, larger than `mostBytes`).
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path, std::size_t mostBytes = kMostSaveFileBytes);

// Replaces `path` with `bytes` atomically (see above). Throws std::system_error
// naming the step that failed; the old file is then untouched and no temporary
// file is left behind.
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Removes what writeFileAtomically leaves of `path` when the process is killed in
// the middle of a save: regular files named ".<name>.tmp-XXXXXX" beside it, and
// nothing else. Returns how many were removed; never throws.
std::size_t removeLeftoverTemporaries(const std::filesystem::path& path);

// Renames `path` to "<path>.<label>-<UTC time>" (with "-2", "-3"... when that name
// is taken) and returns the new path. Throws std::system_error.
std::filesystem::path moveAside(const std::filesystem::path& path, std::string_view label);

// "<dataDir>/<name>" for a file name given as "/" and a plain name (the form the
// game's file names take). Throws DataError for anything else: no other
// separators, no "." or "..", nothing empty.
std::filesystem::path dataFilePath(const std::filesystem::path& dataDir, std::string_view fileName);

}  // namespace qm
