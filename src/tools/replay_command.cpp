// quillmoor replay verify [--content-dir DIR] [--jobs N] FILE|DIR...

#include "app/replay_setup.h"
#include "game_types.h"
#include "platform/platform_types.h"
#include "platform/replay/replay.h"
#include "tools/child_pool.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace qm {
namespace {

// The files named, with a folder standing for its .qmr files in name order.
std::vector<std::filesystem::path> replayFiles(const std::vector<std::string>& words) {
  std::vector<std::filesystem::path> files;
  for (const std::string& w : words) {
    std::error_code ec;
    // A path that does not exist is no directory either, so it passes through as a file and is
    // left for the run that tries to read it.
    if (!std::filesystem::is_directory(w, ec)) {
      files.emplace_back(w);
      continue;
    }
    std::vector<std::filesystem::path> in;
    for (const auto& e : std::filesystem::directory_iterator(w, ec)) {
      if (e.path().extension() == ".qmr") in.push_back(e.path());
    }
    if (in.empty()) usageError("replay verify: the folder '" + w + "' holds no .qmr replays");
    // Directory iteration has no set order; sorting makes the list the same from run to run.
    std::sort(in.begin(), in.end());
    files.insert(files.end(), in.begin(), in.end());
  }
  return files;
}

// One file's check, as one line for the parent: "same" or "parted", then the text.
std::string verifyOne(const ToolOptions& o, const std::filesystem::path& path) {
  // Runs in the child and hands its verdict back as text: a word, a tab and the details. The
  // parent's callback in verify() splits it again, so the words "same", "parted" and "bad" must
  // agree in both places.
  const auto began = std::chrono::steady_clock::now();
  ReplayFile file;
  try {
    file = readReplayFile(path);
  } catch (const ReplayError& e) {
    return std::string("bad\t") + e.what();
  }
  // A different version or content does not settle the verdict; it is only added to the line,
  // whatever the rerun finds, as a likely reason for a difference.
  const std::string origin = replayOriginDifference(file, o.contentDir);
  // Declared before the engine, so it is destroyed after it. The child's work returns normally
  // before _exit, so this folder is removed in the child itself.
  ScratchDir scratch("replay");
  auto engine = toolEngine(o, scratch.path);
  ReplayCheck check;
  try {
    check = rerunReplay(*engine, file);
  } catch (const ReplayError& e) {
    return std::string("bad\t") + e.what() + (origin.empty() ? "" : "; " + origin);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  char buf[512];
  std::ostringstream line;
  if (check.same) {
    // snprintf cuts the text at 511 characters, so a long outcome from the file is shortened and
    // cannot overrun the buffer.
    std::snprintf(buf, sizeof buf, "%zu frames, %llu steps, %s (%.1f s)", file.frames.size(),
                  static_cast<unsigned long long>(check.steps), file.outcome.empty() ? "no outcome" : file.outcome.c_str(),
                  seconds);
    line << "same\t" << buf;
  } else {
    // A step past the last one means that every step agreed and only the final state did not: for
    // a recording of 600 steps, 601 lands here, while 600 is reported as a step that parted.
    if (check.partedAtStep > file.steps()) {
      std::snprintf(buf, sizeof buf, "the final state differs after all %llu steps",
                    static_cast<unsigned long long>(file.steps()));
    } else {
      std::snprintf(buf, sizeof buf, "the state parted from the recording at step %llu of %llu (frame %zu, %.2f s of game time)",
                    static_cast<unsigned long long>(check.partedAtStep), static_cast<unsigned long long>(file.steps()),
                    check.partedAtFrame, check.partedAtTime);
    }
    line << "parted\t" << buf;
    if (!check.error.empty()) line << "; " << check.error;
    line << "; final digest " << hexDigest(check.digest) << ", recorded " << hexDigest(file.finalDigest);
  }
  if (!origin.empty()) line << "; " << origin;
  std::string text = line.str();
  // Error texts may hold line breaks; they become spaces so that each replay stays on one line of
  // the report.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text + "\n";
}

// Expands the words to files, checks each in a child and prints the verdicts as they come in, so
// lines may appear in another order than the files were named. Returns 0 only when every replay
// was the same. A ChildPoolError is not caught here and goes on to the caller.
int verify(const std::vector<std::string>& args) {
  ToolOptions o = parseToolOptions("replay verify", args, true);
  if (o.words.empty()) usageError("replay verify: name the replay files (or folders of them)");
  const std::vector<std::filesystem::path> files = replayFiles(o.words);
  // The types are registered before the forks, so each child inherits them.
  registerPlatformTypes();
  registerGameTypes();
  // Each run makes a scratch folder of its own: one that cannot be had is said here
  // once, not by every run.
  const ScratchDir canMake("replay-verify");
  const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs = static_cast<std::size_t>(o.jobs > 0 ? o.jobs : static_cast<int>(cpus));
  std::size_t failed = 0;
  const auto began = std::chrono::steady_clock::now();
  runInChildren(
      files.size(), jobs, [&](std::size_t i) { return verifyOne(o, files[i]); },
      [&](std::size_t i, const std::string& out, const ChildEnd& end) {
        // Used only when the child sent no known verdict, as after a crash or an uncaught
        // exception.
        const std::string how = end.problem();
        std::string text = out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // Only the first tab separates: "same\t600 frames, ..." gives the verdict "same" and the
        // rest as details, in which later tabs stay. Without a tab the verdict is empty.
        const std::size_t tab = text.find('\t');
        const std::string verdict = tab == std::string::npos ? "" : text.substr(0, tab);
        const std::string rest = tab == std::string::npos ? text : text.substr(tab + 1);
        if (verdict == "same") {
          std::printf("%s: same: %s\n", files[i].string().c_str(), rest.c_str());
        } else {
          // Whatever is not "same" counts as failed: a parted run, an unreadable file or a child
          // that gave no result.
          ++failed;
          // A known verdict prints its own details; otherwise the line says how the process ended,
          // or "no result" when it exited with 0 and yet sent none.
          std::printf("%s: %s\n", files[i].string().c_str(),
                      verdict == "bad" || verdict == "parted" ? rest.c_str()
                                                                : (how.empty() ? "no result" : how).c_str());
        }
        // More children may be forked after this callback, and each would inherit unflushed text
        // and print it again.
        std::fflush(stdout);
      });
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("replay verify: %zu of %zu replays the same in %.1f s with %zu parallel runs\n", files.size() - failed,
              files.size(), wall, std::min(jobs, files.size()));
  return failed == 0 ? 0 : 1;
}

}  // namespace

int replayCommand(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "verify") usageError("replay: the only subcommand is 'verify FILE...'");
  // The subcommand is dropped, so the option parser sees only what follows it. This needs the
  // check above not to return for an empty list.
  return verify(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace qm
