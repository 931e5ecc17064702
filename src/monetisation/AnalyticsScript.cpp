/*
 * Forwards named events to the engine's analytics service through one shared sender. onCreate
 * publishes the sender and onStart keeps its object across scene loads, so the static Send works
 * from any scene while it lives.
 */
#include "monetisation/AnalyticsScript.h"

#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace qm {

void AnalyticsScript::reflect(TypeBuilder<AnalyticsScript>& t) {
  t.op("AddAnalyticsEvent", &AnalyticsScript::AddAnalyticsEvent);
}

void AnalyticsScript::onCreate() { instance = this; }

void AnalyticsScript::onStart() { engine().keepAcrossLoads(object()); }

void AnalyticsScript::onDestroy() {
  // Leaves the reference alone if a newer sender has already taken it over.
  if (instance == this) instance = nullptr;
}

void AnalyticsScript::AddAnalyticsEvent(std::string EventName, std::map<std::string, std::string> dictionary) {
  (void)engine().system<AnalyticsService>().customEvent(EventName, dictionary);
}

// Without a sender the event is dropped, not queued for later.
void AnalyticsScript::Send(const std::string& eventName, std::map<std::string, std::string> dictionary) {
  if (instance) instance->AddAnalyticsEvent(eventName, std::move(dictionary));
}

}  // namespace qm
