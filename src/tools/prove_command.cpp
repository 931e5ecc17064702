// quillmoor prove [--content-dir DIR] [--jobs N] [--truck N|all] [--replays DIR] [CASE...]

#include "platform/platform_types.h"
#include "session/game_types.h"
#include "tools/LevelProof.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm {
namespace {

// Whether a case label matches a word of the command line ("city", "city-3", "snow 4").
bool caseMatches(const std::string& label, const std::string& word) {
  std::string w = word;
  std::replace(w.begin(), w.end(), '-', ' ');
  std::replace(w.begin(), w.end(), '_', ' ');
  return label == w || label.rfind(w + " ", 0) == 0;
}

// "city 3 / truck 2" -> "city-3-truck-2.qmr"
std::string replayFileName(const std::string& label) {
  std::string name;
  for (char c : label) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) name += c;
    else if (!name.empty() && name.back() != '-') name += '-';
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name + ".qmr";
}

}  // namespace

int proveCommand(const std::vector<std::string>& args) {
  const ToolOptions o = parseToolOptions("prove", args, true);
  registerPlatformTypes();
  registerGameTypes();
  ScratchDir scratch("prove");

  std::vector<ProofCase> cases;
  {
    auto engine = toolEngine(o, scratch.path);
    for (int truck = o.truck > 0 ? o.truck : 1; truck <= (o.truck > 0 ? o.truck : 5); ++truck) {
      for (ProofCase& c : proofCases(*engine)) {
        bool wanted = o.words.empty();
        for (const std::string& w : o.words) wanted = wanted || caseMatches(c.label, w);
        if (!wanted) continue;
        c.truck = truck;
        if (o.truck == 0) c.label += " / truck " + std::to_string(truck);
        cases.push_back(std::move(c));
      }
    }
  }
  if (cases.empty()) usageError("prove: no case matches");
  const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs = static_cast<std::size_t>(o.jobs > 0 ? o.jobs : static_cast<int>(cpus));
  std::fflush(stdout);
  std::fflush(stderr);

  // Each case in a process of its own: the session state is per process.
  struct Child {
    std::size_t index;
    int fd;
    std::string out;
  };
  std::vector<ProofResult> results(cases.size());
  std::map<pid_t, Child> running;
  std::size_t next = 0, done = 0;
  const auto began = std::chrono::steady_clock::now();
  while (done < cases.size()) {
    while (running.size() < jobs && next < cases.size()) {
      int fds[2];
      if (pipe(fds) != 0) {
        std::perror("quillmoor: prove: pipe");
        return 1;
      }
      const pid_t pid = fork();
      if (pid < 0) {
        std::perror("quillmoor: prove: fork");
        return 1;
      }
      if (pid == 0) {
        close(fds[0]);
        int status = 0;
        try {
          // Each run its own data directory: the level end saves the profile.
          const std::filesystem::path dir = scratch.path / std::to_string(next);
          std::error_code ec;
          std::filesystem::create_directories(dir, ec);
          auto engine = toolEngine(o, dir);
          ProofOptions options;
          if (o.replays) {
            options.replayFile = *o.replays / replayFileName(cases[next].label);
            options.gameVersion = gameVersion();
          }
          const std::string line = encodeProofResult(runProof(*engine, cases[next], options)) + "\n";
          for (std::size_t off = 0; off < line.size();) {
            const ssize_t n = write(fds[1], line.data() + off, line.size() - off);
            if (n <= 0) break;
            off += static_cast<std::size_t>(n);
          }
        } catch (const std::exception& e) {
          std::fprintf(stderr, "quillmoor: prove: %s: %s\n", cases[next].label.c_str(), e.what());
          status = 1;
        }
        close(fds[1]);
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
      }
      close(fds[1]);
      running[pid] = Child{next, fds[0], {}};
      ++next;
    }
    // Read what the children write, and collect those that end.
    std::vector<pollfd> polls;
    for (auto& [pid, child] : running) {
      if (child.fd >= 0) polls.push_back({child.fd, POLLIN, 0});
    }
    if (!polls.empty()) poll(polls.data(), polls.size(), 200);
    for (auto& [pid, child] : running) {
      if (child.fd < 0) continue;
      for (const pollfd& p : polls) {
        if (p.fd != child.fd || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        const ssize_t n = read(child.fd, buf, sizeof buf);
        if (n > 0) {
          child.out.append(buf, static_cast<std::size_t>(n));
        } else {
          close(child.fd);
          child.fd = -1;
        }
      }
    }
    for (auto it = running.begin(); it != running.end();) {
      int status = 0;
      if (it->second.fd >= 0 || waitpid(it->first, &status, WNOHANG) != it->first) {
        ++it;
        continue;
      }
      const Child& child = it->second;
      ProofResult r;
      if (!decodeProofResult(child.out, r)) {
        r.label = cases[child.index].label;
        r.passed = false;
        r.result = WIFSIGNALED(status) ? "the run crashed (signal " + std::to_string(WTERMSIG(status)) + ")"
                                       : "the run ended without a result (exit status " +
                                             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
      }
      results[child.index] = r;
      ++done;
      std::fprintf(stderr, "prove: [%zu/%zu] %s: %s (%.1f s)\n", done, cases.size(), r.label.c_str(),
                   r.passed ? "pass" : ("FAIL: " + r.result).c_str(), r.realSeconds);
      it = running.erase(it);
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("%s", proofTable(results).c_str());
  const std::string trucks = o.truck > 0 ? "Truck " + std::to_string(o.truck) : std::string("Trucks 1 to 5");
  std::printf("%s; wall time %.1f s with %zu parallel runs.\n", trucks.c_str(), wall, std::min(jobs, cases.size()));
  std::fflush(stdout);
  for (const ProofResult& r : results) {
    if (!r.passed) return 1;
  }
  return 0;
}

}  // namespace qm
