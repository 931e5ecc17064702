#pragma once
// The level designer's commands of the quillmoor executable ("quillmoor validate",
// "quillmoor prove"). Each takes the words after its name and returns the exit
// status; a bad command line is a usage error (app/command_line.h).

#include <string>
#include <vector>

namespace qm {

// Checks gameplay scenes (all five without names) and prints one line per problem.
int validateCommand(const std::vector<std::string>& args);

// Plays the chosen cases with the truck's autopilot, each in a process of its own,
// and prints the table of results.
int proveCommand(const std::vector<std::string>& args);

// "replay verify FILE...": plays each replay again headless and says whether the
// run is the recorded one, or the first step where it parted.
int replayCommand(const std::vector<std::string>& args);

// "benchmark [SCENE...]": frame times of a fixed drive through each scene (tools/Benchmark.h).
int benchmarkCommand(const std::vector<std::string>& args);

}  // namespace qm
