/*
 * Plays one timed round at a time. Dispatch, called by the timer from onStart or as a registered
 * operation, sets out_ and starts the coroutine Round, which clears it at the end. The load is
 * kept in the session-wide MConstants::GARBAGE_AMOUNT, so Dispatch has to zero it for each round.
 */
#include "level/DepotDemo.h"

#include "platform/core/engine.h"
#include "session/MConstants.h"

namespace qm {

void DepotDemo::reflect(TypeBuilder<DepotDemo>& t) {
  t.field("status", &DepotDemo::status)
      .field("dispatchButton", &DepotDemo::dispatchButton)
      .field("stops", &DepotDemo::stops)
      .field("secondsPerStop", &DepotDemo::secondsPerStop)
      .field("autoDispatchAfter", &DepotDemo::autoDispatchAfter)
      .op("Dispatch", &DepotDemo::Dispatch);
}

void DepotDemo::onStart() {
  if (!out_) say("Waiting for dispatch");
  if (autoDispatchAfter >= 0) {
    schedule(autoDispatchAfter, [this] {
      // This test only chooses the log line; Dispatch itself turns the call away when a round is
      // already running.
      if (!out_) engine().log().info("Dispatcher: no one pressed the button, sending the truck anyway");
      Dispatch();
    });
  }
}

void DepotDemo::Dispatch() {
  if (out_) return;
  out_ = true;
  MConstants::GARBAGE_AMOUNT = 0;
  if (dispatchButton) dispatchButton->interactable = false;
  say("Truck 1 leaves the depot");
  startRoutine(Round());
}

Routine DepotDemo::Round() {
  for (std::int32_t stop = 1; stop <= stops; ++stop) {
    co_await waitSeconds(secondsPerStop);
    MConstants::GARBAGE_AMOUNT += engine().random().range(320, 480);
    say("Bin " + std::to_string(stop) + " of " + std::to_string(stops) + " collected");
    engine().log().info("Load: " + std::to_string(MConstants::GARBAGE_AMOUNT) + " KG");
  }
  // The last wait is the drive home: with 3 stops of 2 seconds the bins come at 2, 4 and 6 seconds
  // and the truck is back at 8.
  co_await waitSeconds(secondsPerStop);
  say("Back at the depot with " + std::to_string(stops) + " bins");
  out_ = false;
  if (dispatchButton) dispatchButton->interactable = true;
}

void DepotDemo::say(const std::string& line) {
  if (status) status->text = line;
  engine().log().info(line);
}

}  // namespace qm
