#pragma once
// The single sender of the game's named analytics events. Callers reach it through
// `instance` and skip their event when there is none.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <map>
#include <string>

namespace qm {

class AnalyticsScript : public Component {
  QM_COMPONENT(AnalyticsScript, Component)

  static inline Ref<AnalyticsScript> instance;

  // Sends one event with text parameters; the service's answer is not looked at.
  void AddAnalyticsEvent(std::string EventName, std::map<std::string, std::string> dictionary);

  // Sends through the sender when there is one (the callers' usual pattern).
  static void Send(const std::string& eventName, std::map<std::string, std::string> dictionary = {});

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;
};

}  // namespace qm
