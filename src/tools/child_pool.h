#pragma once
// Runs the cases of a designer's command each in a process of its own (the session
// state is per process), a few at once: "quillmoor prove" and "quillmoor replay
// verify" use it.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace qm {

// How a case's process ended (the status waitpid gave).
struct ChildEnd {
  int status = 0;

  bool crashed() const;
  int signal() const;    // the signal that ended it, when crashed
  int exitCode() const;  // -1 when it did not exit by itself
  // Empty when it exited with 0; otherwise "the run crashed (signal N)" or "the run
  // ended with exit status N".
  std::string problem() const;
};

// A pipe or a process that could not be made; `call` names the system call.
class ChildPoolError : public std::runtime_error {
 public:
  ChildPoolError(std::string call, int error);
  std::string call;
  int error;
};

// Runs work(i) for i in 0..count-1, each in a child process, at most `jobs` at once,
// and calls done(i, text, end) in the parent, in the order the cases finish, with
// the text work(i) returned (empty when it threw or the process died) and how the
// process ended. When work(i) throws, the child prints "quillmoor: " and the error
// and ends with status 1. Throws ChildPoolError when a pipe or process cannot be made.
void runInChildren(std::size_t count, std::size_t jobs, const std::function<std::string(std::size_t)>& work,
                   const std::function<void(std::size_t, const std::string&, const ChildEnd&)>& done);

}  // namespace qm
