/*
 * Moves whole saved files between memory and disk with direct POSIX calls. dataFilePath turns a
 * game file name into a path that the other functions can take; readWholeFile loads it and
 * writeFileAtomically replaces it by way of a temporary sibling. The sibling's name pattern is
 * spelled out again in removeLeftoverTemporaries, so the two must change together. Failed system
 * calls that are reported become std::system_error, while refused files and names become
 * DataError.
 */
#include "platform/save/save_file.h"

#include "platform/core/value.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

[[noreturn]] void failErrno(const std::string& what, int err) {
  throw std::system_error(err, std::generic_category(), what);
}

// Closes a descriptor when the scope ends.
struct Fd {
  // Negative means nothing to close; code that closes the descriptor itself sets this back to -1.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path, std::size_t mostBytes) {
  Fd f;
  // Without blocking: opening a pipe put in the file's place would wait for a writer
  // forever. Nothing but a regular file is read.
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (f.fd < 0) failErrno("cannot open " + path.string(), errno);
  // Asked of the open descriptor, not the path, so the checks hold for the very file being read
  // even if the path is renamed meanwhile.
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) failErrno("cannot read " + path.string(), errno);
  if (S_ISDIR(st.st_mode)) throw DataError(path.string() + " is a directory, not a file");
  if (!S_ISREG(st.st_mode)) throw DataError(path.string() + " is not a regular file");
  // A file of exactly the limit passes: by default 16777216 bytes are read and 16777217 refused.
  if (static_cast<std::uint64_t>(st.st_size) > mostBytes)
    throw DataError(path.string() + " holds " + std::to_string(st.st_size) + " bytes, more than a saved file can (" +
                    std::to_string(mostBytes) + ")");
  std::vector<std::uint8_t> out(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // One read may return fewer bytes than asked for, so the loop continues from what has arrived.
  // Bytes appended after the size was taken are not read.
  while (got < out.size()) {
    const ssize_t n = ::read(f.fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      failErrno("cannot read " + path.string(), errno);
    }
    if (n == 0) break;  // shrank while reading
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // A bare name such as "GameState.Gd" has an empty parent and means the current directory. The
  // temporary file must share the target's directory because rename cannot cross file systems.
  const std::filesystem::path dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::string tempName = ".";
  tempName += path.filename().string();
  tempName += ".tmp-XXXXXX";
  std::string temp = (dir / tempName).string();
  Fd f;
  // mkostemp writes the chosen characters over the X's in place, so temp names the real file from
  // here on.
  f.fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (f.fd < 0) failErrno("cannot create a temporary file in " + dir.string(), errno);
  // The error number comes in as a value, so the close and unlink here cannot change what is
  // reported.
  auto discard = [&](const std::string& what, int err) {
    ::close(f.fd);
    // Keeps the destructor of f from closing the same number a second time.
    f.fd = -1;
    ::unlink(temp.c_str());
    failErrno(what, err);
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      discard("cannot write " + temp, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // mkostemp creates the file readable by its owner alone; this lets others read it, whatever the
  // umask.
  if (::fchmod(f.fd, 0644) != 0) discard("cannot set the mode of " + temp, errno);
  // The contents must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(f.fd) != 0) discard("cannot flush " + temp + " to disk", errno);
  const int closed = ::close(f.fd);
  // Cleared even when close failed, since the number may already belong to another file.
  f.fd = -1;
  if (closed != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    failErrno("cannot write " + temp, err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    failErrno("cannot replace " + path.string(), err);
  }
  // The rename itself reaches the disk with the directory.
  Fd d;
  // A failure here is not reported: the new file already stands under its name, and an exception
  // would claim the old one was kept.
  d.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d.fd >= 0) ::fsync(d.fd);
}

std::size_t removeLeftoverTemporaries(const std::filesystem::path& path) {
  const std::filesystem::path dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const std::string prefix = "." + path.filename().string() + ".tmp-";
  constexpr std::size_t kRandomPart = 6;  // mkostemp's XXXXXX
  std::size_t removed = 0;
  std::error_code ec;
  // An error, such as a missing directory, ends the loop and the count so far is returned.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // For "GameState.Gd" the prefix has 18 characters, so only names of 24 go further.
    if (name.size() != prefix.size() + kRandomPart || name.compare(0, prefix.size(), prefix) != 0) continue;
    const bool plain = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    std::error_code typeError;
    // is_regular_file follows links, so a link to a regular file has to be excluded separately.
    if (!plain || !it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

std::filesystem::path moveAside(const std::filesystem::path& path, std::string_view label) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = path.string() + "." + std::string(label) + "-" + stamp;
  // The stamp counts whole seconds, so two moves within one second collide and the second gets
  // "-2".
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    // RENAME_NOREPLACE tests for the target and renames in one step, so an existing file is not
    // overwritten. Only a taken name is worth another attempt.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    if (errno != EEXIST) failErrno("cannot move " + path.string() + " aside", errno);
  }
  failErrno("cannot move " + path.string() + " aside", EEXIST);
}

std::filesystem::path dataFilePath(const std::filesystem::path& dataDir, std::string_view fileName) {
  // Strips exactly one slash: "//x" leaves "/x", which the separator test refuses. A missing slash
  // becomes an empty name, refused as well.
  const std::string_view name = fileName.empty() || fileName.front() != '/' ? std::string_view() : fileName.substr(1);
  const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
                     name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
  if (!plain)
    throw DataError("file name '" + std::string(fileName) +
                    "' must be '/' followed by a plain file name, such as '/GameState.Gd'");
  return dataDir / std::string(name);
}

}  // namespace qm
