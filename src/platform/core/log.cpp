/*
 * Each write stamps the line with the current frame and appends it to a bounded queue, then echoes
 * it if a stream is set and the level reaches the minimum. The queries scan that queue, so a line
 * dropped for space or cleared is no longer found or counted.
 */
#include "platform/core/log.h"

#include <algorithm>

namespace qm {

void Log::write(LogLevel level, std::string_view text) {
  if (entries_.size() >= kKept) entries_.pop_front();
  entries_.push_back(LogEntry{level, std::string(text), frame_});
  if (echo_ && level >= echoMinimum_) {
    // A string_view need not end in a zero byte, so its length goes in as the precision.
    std::fprintf(echo_, "[%s] %.*s\n", std::string(levelName(level)).c_str(), static_cast<int>(text.size()),
                 text.data());
    std::fflush(echo_);
  }
}

bool Log::contains(std::string_view text) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; });
}

bool Log::contains(LogLevel level, std::string_view text) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.level == level && e.text.find(text) != std::string::npos;
  });
}

std::size_t Log::count(LogLevel level) const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

std::string_view Log::levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace qm
