// quillmoor prove [--content-dir DIR] [--jobs N] [--truck N|all] [--replays DIR] [CASE...]

#include "game_types.h"
#include "platform/platform_types.h"
#include "tools/LevelProof.h"
#include "tools/child_pool.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

namespace qm {
namespace {

// Whether a case label matches a word of the command line ("city", "city-3", "snow 4").
bool caseMatches(const std::string& label, const std::string& word) {
  std::string w = word;
  std::replace(w.begin(), w.end(), '-', ' ');
  std::replace(w.begin(), w.end(), '_', ' ');
  // The added space makes a word match whole parts of a label: "city" matches "city 3", and
  // "city-1" matches "city 1" but not "city 10".
  return label == w || label.rfind(w + " ", 0) == 0;
}

// "city 3 / truck 2" -> "city-3-truck-2.qmr"
std::string replayFileName(const std::string& label) {
  // A run of other characters becomes one dash, because a dash is added only when the name does
  // not already end in one: the " / " of "city 3 / truck 2" gives a single "-". Dashes at the
  // start are never added and those at the end are removed.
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

// Lists the wanted cases in the parent, then runs each in a child that finds its case by index in
// the memory it inherited at the fork. Results come back as encoded text, since nothing else a
// child changes in memory reaches the parent. The exit status is 0 only when every case passed.
int proveCommand(const std::vector<std::string>& args) {
  const ToolOptions o = parseToolOptions("prove", args, true);
  registerPlatformTypes();
  registerGameTypes();
  // Children leave through _exit and never run this destructor, so the parent alone removes the
  // folder, with the case folders inside it, after the runs.
  ScratchDir scratch("prove");

  std::vector<ProofCase> cases;
  {
    // This engine serves only to list the cases; the enclosing block destroys it before any child
    // is forked.
    auto engine = toolEngine(o, scratch.path);
    // With --truck 3 the loop runs from 3 to 3; with "all", stored as 0, it runs from 1 to 5.
    for (int truck = o.truck > 0 ? o.truck : 1; truck <= (o.truck > 0 ? o.truck : 5); ++truck) {
      // The list is made anew for each truck, so its entries can be changed and moved from.
      for (ProofCase& c : proofCases(*engine)) {
        bool wanted = o.words.empty();
        // Words are compared before the truck is added to the label, so they select cases and not
        // trucks.
        for (const std::string& w : o.words) wanted = wanted || caseMatches(c.label, w);
        if (!wanted) continue;
        c.truck = truck;
        if (o.truck == 0) c.label += " / truck " + std::to_string(truck);
        cases.push_back(std::move(c));
      }
    }
  }
  if (cases.empty()) usageError("prove: no case matches");
  // hardware_concurrency may return 0 when the number is not known.
  const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs = static_cast<std::size_t>(o.jobs > 0 ? o.jobs : static_cast<int>(cpus));

  // Each case in a process of its own: the session state is per process.
  std::vector<ProofResult> results(cases.size());
  std::size_t done = 0;
  const auto began = std::chrono::steady_clock::now();
  // Runs in the child. The engine is made here, after the fork, so that no two cases share one.
  const auto runCase = [&](std::size_t i) -> std::string {
    try {
      // Each run its own data directory: the level end saves the profile.
      const std::filesystem::path dir = scratch.path / std::to_string(i);
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      auto engine = toolEngine(o, dir);
      ProofOptions options;
      if (o.replays) {
        options.replayFile = *o.replays / replayFileName(cases[i].label);
        options.gameVersion = gameVersion();
      }
      return encodeProofResult(runProof(*engine, cases[i], options)) + "\n";
    } catch (const std::exception& e) {
      // The label is put into the message because the child prints it to stderr, where several
      // runs mix. The parent then gets an empty text and exit status 1.
      throw std::runtime_error("prove: " + cases[i].label + ": " + e.what());
    }
  };
  const auto printResult = [&](std::size_t i, const std::string& out, const ChildEnd& end) {
    ProofResult r;
    // A child that threw or died leaves no result to decode, so the parent builds a failed one
    // from the case label and the way the process ended.
    if (!decodeProofResult(out, r)) {
      r.label = cases[i].label;
      r.passed = false;
      r.result = end.crashed() ? "the run crashed (signal " + std::to_string(end.signal()) + ")"
                               : "the run ended without a result (exit status " + std::to_string(end.exitCode()) + ")";
    }
    // Cases finish in any order; storing by index keeps the table in the order of the case list.
    results[i] = r;
    ++done;
    // Progress goes to stderr, so stdout holds only the table and its closing line.
    std::fprintf(stderr, "prove: [%zu/%zu] %s: %s (%.1f s)\n", done, cases.size(), r.label.c_str(),
                 r.passed ? "pass" : ("FAIL: " + r.result).c_str(), r.realSeconds);
  };
  try {
    runInChildren(cases.size(), jobs, runCase, printResult);
  } catch (const ChildPoolError& e) {
    std::fprintf(stderr, "quillmoor: prove: %s: %s\n", e.call.c_str(), std::strerror(e.error));
    return 1;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("%s", proofTable(results).c_str());
  const std::string trucks = o.truck > 0 ? "Truck " + std::to_string(o.truck) : std::string("Trucks 1 to 5");
  // With 8 jobs and 3 cases at most 3 processes ran at once, so 3 is the number printed.
  std::printf("%s; wall time %.1f s with %zu parallel runs.\n", trucks.c_str(), wall, std::min(jobs, cases.size()));
  std::fflush(stdout);
  for (const ProofResult& r : results) {
    if (!r.passed) return 1;
  }
  return 0;
}

}  // namespace qm
