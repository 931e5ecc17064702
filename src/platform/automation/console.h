#pragma once
// The automation console: runs a script of commands against an engine, one line
// at a time, and answers queries about the running game. docs/automation.md lists
// the commands; the quillmoor executable runs scripts with --script FILE.
//
//   qm::Console console(engine, std::cout, "smoke.qms");
//   std::ifstream in("smoke.qms");
//   return console.run(in);  // 0 passed, 1 the game failed, 2 the script is wrong
//
// Between commands the console moves the engine's log lines into its own history
// (and clears the engine's log), so that it sees every line a command caused even
// when there are more than the log keeps.

#include "platform/core/log.h"
#include "platform/core/value.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace qm {

class Engine;

// Exit statuses of a script run.
enum ConsoleStatus : int {
  kConsolePassed = 0,
  kConsoleGameFailed = 1,    // an expectation failed, an error was logged, a scene did not load
  kConsoleScriptError = 2,  // unknown command, bad arguments, no such object, type or field
};

// One word of a command line. `quoted` tells "==" from the word "==" in quotes.
struct ConsoleWord {
  std::string text;
  bool quoted = false;
  bool operator==(const ConsoleWord&) const = default;
};

// Splits a line into words: blanks separate, double quotes keep blanks (with \" and
// \\ inside them), '#' at the start of a word begins a comment. Throws DataError
// for a quote that is not closed.
std::vector<ConsoleWord> tokenizeConsoleLine(std::string_view line);

// The value a word stands for: JSON (numbers, true, false, null, arrays, objects,
// "quoted strings") when it parses as JSON, the word itself as a string otherwise.
Value consoleWordValue(std::string_view word);

// Whether `actual` matches `expected`: numbers within 1e-4 relative (plus 1e-6 so
// values near zero compare), arrays and objects element by element, the rest exactly.
bool consoleValuesMatch(const Value& actual, const Value& expected);

class Console {
 public:
  Console(Engine& engine, std::ostream& out, std::string scriptName = "console");
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Where failure messages go (the output stream unless set).
  void setErrorStream(std::ostream& err) { err_ = &err; }
  // Real seconds of one frame run by frames, seconds, tap... (default 1/60).
  void setFrameDuration(double seconds);
  double frameDuration() const { return frameDt_; }
  // Interactive use: report a failure and carry on with the next line.
  void setKeepGoing(bool on) { keepGoing_ = on; }
  // Print "> " before reading each line.
  void setPrompt(bool on) { prompt_ = on; }

  // Runs every line of `in` until its end, `quit` or (unless keeping going) the
  // first failure. Returns the exit status: that of the first failure, else 0.
  int run(std::istream& in);
  // Runs one line (the next line number). False when it failed; the message
  // "<script>:<line>: ..." has been printed.
  bool execute(const std::string& line);

  int status() const { return status_; }
  bool quitRequested() const { return quit_; }
  int lineNumber() const { return line_; }
  const std::string& scriptName() const { return scriptName_; }

  // Every engine log line the console has seen, oldest first (the newest 100,000).
  const std::deque<LogEntry>& logHistory() const { return history_; }

 private:
  struct Impl;
  // Moves the engine's new log lines into the history; returns how many of them
  // were errors (also added to newErrors_).
  std::size_t takeLog();

  Engine& engine_;
  std::ostream& out_;
  std::ostream* err_;
  std::string scriptName_;
  double frameDt_ = 1.0 / 60.0;
  bool keepGoing_ = false;
  bool prompt_ = false;
  bool allowErrors_ = false;
  bool quit_ = false;
  int status_ = kConsolePassed;
  int line_ = 0;

  std::deque<LogEntry> history_;
  std::uint64_t historyDropped_ = 0;  // lines dropped from the front of history_
  std::uint64_t logPrinted_ = 0;      // history lines the `log` command has printed
  std::vector<std::string> newErrors_;  // error lines the current command caused

  std::map<std::string, Value, std::less<>> variables_;  // values remembered with `let`
  // The enumeration of the field the last `get` read, so that expect can compare it
  // by number.
  std::optional<std::type_index> lastEnum_;
};

}  // namespace qm
