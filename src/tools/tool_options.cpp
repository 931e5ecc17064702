#include "tools/tool_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <optional>
#include <system_error>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm {

ToolOptions parseToolOptions(const std::string& tool, const std::vector<std::string>& args, bool takesJobs) {
  ToolOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> value;
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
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
      if (ec != std::errc() || ptr != v.data() + v.size() || n < 1 || n > 64)
        usageError(tool + ": --jobs takes a whole number from 1 to 64, not '" + v + "'");
      o.jobs = n;
    } else if (arg == "--truck" && takesJobs) {
      const std::string v = take();
      int n = 0;
      const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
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
      const std::filesystem::path probe = *o.replays / (".quillmoor-write-test-" + std::to_string(getpid()));
      if (std::FILE* f = ec ? nullptr : std::fopen(probe.c_str(), "wb")) {
        std::fclose(f);
        std::filesystem::remove(probe, ec);
      } else {
        const std::string why = ec ? ec.message() : std::error_code(errno, std::generic_category()).message();
        usageError(tool + ": --replays: cannot write replays into '" + o.replays->string() + "': " + why);
      }
    } else if (arg.rfind("-", 0) == 0) {
      usageError(tool + ": unknown option '" + arg + "'");
    } else {
      o.words.push_back(arg);
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(o.contentDir, ec))
    usageError(tool + ": --content-dir: '" + o.contentDir.string() + "' is not a directory");
  return o;
}

ScratchDir::ScratchDir(const std::string& name) {
  path = std::filesystem::temp_directory_path() / ("quillmoor-" + name + "-" + std::to_string(getpid()));
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  std::filesystem::create_directories(path, ec);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void runInChildren(std::size_t count, std::size_t jobs, const std::function<std::string(std::size_t)>& work,
                   const std::function<void(std::size_t, const std::string&, const std::string&)>& done) {
  struct Child {
    std::size_t index;
    int fd;
    std::string out;
  };
  std::map<pid_t, Child> running;
  std::size_t next = 0, finished = 0;
  std::fflush(stdout);
  std::fflush(stderr);
  while (finished < count) {
    while (running.size() < std::max<std::size_t>(jobs, 1) && next < count) {
      int fds[2];
      if (pipe(fds) != 0) throw std::runtime_error("cannot make a pipe: " + std::error_code(errno, std::generic_category()).message());
      const pid_t pid = fork();
      if (pid < 0) throw std::runtime_error("cannot start a process: " + std::error_code(errno, std::generic_category()).message());
      if (pid == 0) {
        close(fds[0]);
        int status = 0;
        try {
          const std::string text = work(next);
          for (std::size_t off = 0; off < text.size();) {
            const ssize_t n = write(fds[1], text.data() + off, text.size() - off);
            if (n <= 0) break;
            off += static_cast<std::size_t>(n);
          }
        } catch (const std::exception& e) {
          std::fprintf(stderr, "quillmoor: %s\n", e.what());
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
      std::string how;
      if (WIFSIGNALED(status)) how = "the run crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
      else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        how = "the run ended with exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      done(it->second.index, it->second.out, how);
      ++finished;
      it = running.erase(it);
    }
  }
}

std::unique_ptr<Engine> toolEngine(const ToolOptions& o, const std::filesystem::path& dataDir) {
  EngineConfig config;
  config.contentDir = o.contentDir;
  config.dataDir = dataDir;
  config.seed = 1;
  config.deterministicLoads = true;
  config.launchBrowser = false;
  return std::make_unique<Engine>(config);
}

}  // namespace qm
