/*
 * Turns the words of a tool's command line into options and sets up the engine the tools run in.
 * The parser checks values as it meets them and ends in a usage error on the first bad one, so the
 * commands can use the result without checking it again. The content directory it yields goes into
 * the engine's configuration together with a data directory, which the commands take from a
 * scratch folder that is deleted when its owner goes out of scope.
 */
#include "tools/tool_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <system_error>

#include <unistd.h>

namespace qm {

ToolOptions parseToolOptions(const std::string& tool, const std::vector<std::string>& args, bool takesJobs) {
  ToolOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> value;
    // Splits at the first '=' only: "--content-dir=a=b" becomes "--content-dir" with the value
    // "a=b". A word without the leading dashes keeps its '='.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // Prefers the value after '='; otherwise it takes the next argument and moves `i` past it, so
    // the loop does not read it again as a word. It relies on usageError not returning, or the
    // index would run past the end.
    auto take = [&]() -> std::string {
      if (value) return *value;
      if (i + 1 >= args.size()) usageError(tool + ": " + arg + " needs a value");
      return args[++i];
    };
    if (arg == "--content-dir") {
      o.contentDir = take();
    } else if (arg == "--jobs" && takesJobs) {
      const std::string v = take();
      int n = 0;
      const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // from_chars stops at the first character that is no digit, so "4x" yields 4 with `ptr`
      // short of the end and is refused. A number too large for int sets `ec`.
      if (ec != std::errc() || ptr != v.data() + v.size() || n < 1 || n > 64)
        usageError(tool + ": --jobs takes a whole number from 1 to 64, not '" + v + "'");
      o.jobs = n;
    } else if (arg == "--truck" && takesJobs) {
      const std::string v = take();
      int n = 0;
      const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // Tested before `ec`, because "all" does not parse as a number. The 0 stored for it stands
      // for every truck.
      if (v == "all") {
        n = 0;
      } else if (ec != std::errc() || ptr != v.data() + v.size() || n < 1 || n > 5) {
        usageError(tool + ": --truck takes a garage number from 1 to 5 or 'all', not '" + v + "'");
      }
      o.truck = n;
    } else if (arg == "--replays" && tool == "prove") {
      o.replays = take();
      std::error_code ec;
      std::filesystem::create_directories(*o.replays, ec);
      // Writing is tried now, so that a bad folder is reported before any case has run. The
      // process id in the name keeps two tools started together from using the same probe file.
      const std::filesystem::path probe = *o.replays / (".quillmoor-write-test-" + std::to_string(getpid()));
      if (std::FILE* f = ec ? nullptr : std::fopen(probe.c_str(), "wb")) {
        std::fclose(f);
        std::filesystem::remove(probe, ec);
      } else {
        // errno belongs to the failed fopen and counts only when the folder itself gave no error.
        const std::string why = ec ? ec.message() : std::error_code(errno, std::generic_category()).message();
        usageError(tool + ": --replays: cannot write replays into '" + o.replays->string() + "': " + why);
      }
    } else if (arg.rfind("-", 0) == 0) {
      // Comes after the known options, so --jobs given to a tool that does not take it ends here
      // too, as does a lone "-".
      usageError(tool + ": unknown option '" + arg + "'");
    } else {
      o.words.push_back(arg);
    }
  }
  // Checked after the loop, so the default directory is tested as well as a given one.
  std::error_code ec;
  if (!std::filesystem::is_directory(o.contentDir, ec))
    usageError(tool + ": --content-dir: '" + o.contentDir.string() + "' is not a directory");
  return o;
}

ScratchDir::ScratchDir(const std::string& name) : path(makeScratchFolder(name)) {}

ScratchDir::~ScratchDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor; what could
  // not be removed stays behind.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

EngineConfig toolEngineConfig(const std::filesystem::path& contentDir, const std::filesystem::path& dataDir) {
  EngineConfig config;
  config.contentDir = contentDir;
  config.dataDir = dataDir;
  config.seed = 1;
  config.deterministicLoads = true;
  config.launchBrowser = false;
  return config;
}

std::unique_ptr<Engine> toolEngine(const ToolOptions& o, const std::filesystem::path& dataDir) {
  return std::make_unique<Engine>(toolEngineConfig(o.contentDir, dataDir));
}

}  // namespace qm
