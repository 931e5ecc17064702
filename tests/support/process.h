#pragma once
// Runs another program for a test: an argument list (no shell), its output and
// errors into a file.

#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {

struct ProcessResult {
  int status = -1;     // exit status; -1 when it could not start or was killed
  std::string output;  // what it printed, standard output and errors together
};

ProcessResult runProcess(const std::vector<std::string>& argv, const std::filesystem::path& logFile);

}  // namespace qm::test
