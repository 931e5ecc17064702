/*
 * Turns a call with a name and parameters into one record, keeps it in memory and appends it to a
 * file as a line of JSON. The session id is drawn once, at construction, and stamped on every
 * line, while the time is taken afresh for each event. The record joins the in-memory list before
 * the file is touched, so an event whose write fails is still listed there.
 */
#include "platform/analytics/analytics.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

namespace qm {

namespace {

std::string utcNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  // The remainder is the part within the second: a count of 1700000000345 ms leaves 345.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// A run's id: random, and drawn outside the game's generator so that sending
// analytics never changes a run.
std::string newSessionId() {
  std::random_device rd;
  char buf[33];
  std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
  return buf;
}

}  // namespace

AnalyticsService::AnalyticsService(Engine& engine) : engine_(engine), session_(newSessionId()) {}

std::filesystem::path AnalyticsService::file() const { return engine_.dataDirectory() / "analytics.jsonl"; }

AnalyticsService::Result AnalyticsService::customEvent(const std::string& name,
                                                       const std::map<std::string, std::string>& params) {
  AnalyticsEvent ev{name, params, utcNow()};
  Value line = Value::object();
  line.set("event", ev.name);
  Value p = Value::object();
  for (const auto& [k, v] : ev.params) p.set(k, v);
  line.set("params", std::move(p));
  line.set("time", ev.time);
  line.set("session", session_);
  if (sent_.size() >= 1000) sent_.erase(sent_.begin());
  sent_.push_back(std::move(ev));

  const std::filesystem::path path = file();
  std::error_code ec;
  // With an error code the call does not throw; a directory that could not be made shows up below
  // as a failed open.
  if (!engine_.dataDirectory().empty()) std::filesystem::create_directories(engine_.dataDirectory(), ec);
  std::ofstream out(path, std::ios::app | std::ios::binary);
  if (out) out << line.toJson() << '\n';
  // Closing flushes the buffered line, so the check after it also catches a write that fails only
  // then, as on a full disk.
  out.close();
  if (!out) {
    engine_.log().warning("analytics: event '" + name + "' was not written to " + path.string());
    return Result::NotWritten;
  }
  return Result::Sent;
}

}  // namespace qm
