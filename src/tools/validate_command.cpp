// quillmoor validate [--content-dir DIR] [SCENE...]

#include "platform/platform_types.h"
#include "session/game_types.h"
#include "tools/LevelValidator.h"
#include "tools/commands.h"
#include "tools/tool_options.h"

#include <chrono>
#include <cstdio>

namespace qm {

// Checks the scenes one after another in this process, all with the same engine, unlike the
// commands that fork a child per case. Returns 1 when any scene had a problem.
int validateCommand(const std::vector<std::string>& args) {
  const ToolOptions o = parseToolOptions("validate", args, false);
  registerPlatformTypes();
  registerGameTypes();
  // Declared before the engine, so the engine is destroyed first and its data directory is still
  // there until then.
  ScratchDir scratch("validate");
  auto engine = toolEngine(o, scratch.path);
  const std::vector<std::string> scenes = o.words.empty() ? gameplayScenes() : o.words;
  std::size_t problems = 0;
  for (const std::string& scene : scenes) {
    const auto began = std::chrono::steady_clock::now();
    const std::vector<ValidationProblem> found = validateScene(*engine, scene);
    // Problems go to stdout and the count and time of each scene to stderr, so redirected output
    // holds the problems alone.
    for (const ValidationProblem& p : found) std::printf("%s\n", formatProblem(p).c_str());
    problems += found.size();
    std::fprintf(stderr, "validate: %s: %zu problem(s) in %.2f s\n", scene.c_str(), found.size(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  }
  std::fflush(stdout);
  return problems == 0 ? 0 : 1;
}

}  // namespace qm
