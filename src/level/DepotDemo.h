#pragma once
// The depot demo that headless play shows by default (scene "Demo"): a
// dispatch button sends a garbage truck on a round of bin stops, narrated on a
// label and in the log.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

#include <cstdint>

namespace qm {

class DepotDemo : public Component {
  QM_COMPONENT(DepotDemo, Component)

  // Configuration.
  Ref<Text> status;               // the narrated line
  Ref<Button> dispatchButton;     // made non-interactable while the truck is out
  std::int32_t stops = 3;         // bin stops per round
  float secondsPerStop = 2.0f;    // game seconds between stops
  float autoDispatchAfter = -1;   // game seconds after start; negative: wait for the button

  // Sends the truck out; ignored while a round is running.
  void Dispatch();
  bool isOut() const { return out_; }

  void onStart() override;

 private:
  Routine Round();
  void say(const std::string& line);
  bool out_ = false;
};

}  // namespace qm
