#pragma once
// The analytics service: one custom-event call with a name and text parameters.
// On the desktop each event becomes one JSON line in analytics.jsonl in the
// persistent data directory:
//   {"event":"level_complete","params":{"level_index":"3"},"time":"2026-12-23T04:50:12.345Z","session":"9f3c..."}
// A failed write is logged as a warning and reported in the result; it never stops
// the game.

#include "platform/core/engine.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qm {

struct AnalyticsEvent {
  std::string name;
  std::map<std::string, std::string> params;
  std::string time;  // UTC, ISO 8601 with milliseconds
};

class AnalyticsService final : public EngineSystem {
 public:
  explicit AnalyticsService(Engine& engine);

  enum class Result { Sent, NotWritten };
  Result customEvent(const std::string& name, const std::map<std::string, std::string>& params);

  // Events sent in this run, oldest first (the newest 1,000).
  const std::vector<AnalyticsEvent>& sent() const { return sent_; }
  const std::string& sessionId() const { return session_; }
  std::filesystem::path file() const;

 private:
  Engine& engine_;
  std::string session_;
  std::vector<AnalyticsEvent> sent_;
};

}  // namespace qm
