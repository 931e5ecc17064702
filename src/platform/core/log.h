#pragma once
// The engine's log: information, warning and error lines, kept for tests to read
// (the newest 10,000) and echoed to a stream when one is set.

#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
  std::uint64_t frame;
};

class Log {
 public:
  static constexpr std::size_t kKept = 10000;

  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }
  void write(LogLevel level, std::string_view text);

  const std::deque<LogEntry>& entries() const { return entries_; }
  // True when a kept line contains `text` (at `level`, or any level when unset).
  bool contains(std::string_view text) const;
  bool contains(LogLevel level, std::string_view text) const;
  std::size_t count(LogLevel level) const;
  void clear() { entries_.clear(); }

  // Echo every new line to `stream` (nullptr: silent), from `minimum` level up.
  void echoTo(std::FILE* stream, LogLevel minimum = LogLevel::Info) {
    echo_ = stream;
    echoMinimum_ = minimum;
  }
  void setFrame(std::uint64_t frame) { frame_ = frame; }

  static std::string_view levelName(LogLevel level);

 private:
  std::deque<LogEntry> entries_;
  std::FILE* echo_ = nullptr;
  LogLevel echoMinimum_ = LogLevel::Info;
  std::uint64_t frame_ = 0;
};

}  // namespace qm
