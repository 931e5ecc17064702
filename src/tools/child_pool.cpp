/*
 * Runs numbered pieces of work in forked child processes and passes their text back to the parent.
 * Each child writes its result into a pipe and exits; the parent loop starts children up to the
 * limit, polls the pipes, gathers the text and reaps the processes that have ended. A child is
 * reported only once its pipe has closed and waitpid has returned its status, so the callback gets
 * the whole text together with how the process ended.
 */
#include "tools/child_pool.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <map>
#include <system_error>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm {

bool ChildEnd::crashed() const { return WIFSIGNALED(status); }
int ChildEnd::signal() const { return WTERMSIG(status); }
int ChildEnd::exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::string ChildEnd::problem() const {
  // The signal is tested first because exitCode() is -1 for a killed process too, and a crash
  // would otherwise read as exit status -1.
  if (crashed()) return "the run crashed (signal " + std::to_string(signal()) + ")";
  if (exitCode() != 0) return "the run ended with exit status " + std::to_string(exitCode());
  return {};
}

// The base class is built before the members, so `what` can still be compared here before it is
// moved into `call`.
ChildPoolError::ChildPoolError(std::string what, int err)
    : std::runtime_error((what == "pipe" ? "cannot make a pipe: " : "cannot start a process: ") +
                         std::error_code(err, std::generic_category()).message()),
      call(std::move(what)),
      error(err) {}

void runInChildren(std::size_t count, std::size_t jobs, const std::function<std::string(std::size_t)>& work,
                   const std::function<void(std::size_t, const std::string&, const ChildEnd&)>& done) {
  struct Child {
    std::size_t index;
    int fd;
    std::string out;
  };
  std::map<pid_t, Child> running;
  std::size_t next = 0, finished = 0;
  // Text still buffered at a fork is copied into the child, which flushes its own copy before it
  // exits, so it would come out twice.
  std::fflush(stdout);
  std::fflush(stderr);
  while (finished < count) {
    // A `jobs` of 0 counts as 1, since otherwise no child would start and the outer loop would
    // never end.
    while (running.size() < std::max<std::size_t>(jobs, 1) && next < count) {
      int fds[2];
      if (pipe(fds) != 0) throw ChildPoolError("pipe", errno);
      const pid_t pid = fork();
      if (pid < 0) throw ChildPoolError("fork", errno);
      if (pid == 0) {
        close(fds[0]);
        int status = 0;
        try {
          const std::string text = work(next);
          for (std::size_t off = 0; off < text.size();) {
            // A pipe may take only part of the text in one write, so the loop goes on from the
            // offset reached.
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
        // _exit skips the exit handlers and static destructors inherited from the parent; it also
        // skips the stdio flush, hence the two calls above.
        _exit(status);
      }
      // The parent has to drop its write end, or the read below would never see the end of the
      // stream. Doing it before the next fork also keeps later children from inheriting it.
      close(fds[1]);
      running[pid] = Child{next, fds[0], {}};
      ++next;
    }
    // Read what the children write, and collect those that end.
    std::vector<pollfd> polls;
    for (auto& [pid, child] : running) {
      if (child.fd >= 0) polls.push_back({child.fd, POLLIN, 0});
    }
    // The 200 ms limit brings the loop round to the reaping step even while the open pipes are
    // silent.
    if (!polls.empty()) poll(polls.data(), polls.size(), 200);
    for (auto& [pid, child] : running) {
      if (child.fd < 0) continue;
      for (const pollfd& p : polls) {
        if (p.fd != child.fd || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        // One read per pipe and round: a text of 10000 bytes needs at least three rounds, and a
        // further read that returns 0 closes the pipe.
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
      ChildEnd end;
      // While the pipe is open the child is not reaped, so no text is lost. With WNOHANG, waitpid
      // returns 0 for a child still running, which is then tried again in the next round.
      if (it->second.fd >= 0 || waitpid(it->first, &end.status, WNOHANG) != it->first) {
        ++it;
        continue;
      }
      done(it->second.index, it->second.out, end);
      ++finished;
      it = running.erase(it);
    }
  }
}

}  // namespace qm
