#pragma once
// What both garages (the carousel and its variant) do the same way.

#include "platform/core/component.h"
#include "session/PlayerDataSerializeable.h"

namespace qm {

// Buys the selected truck: takes its price in gold, unlocks it, saves the profile
// and rewrites the menu's currency labels. Returns the truck, or null when there is
// no profile owner or the selection names no truck (logged as an error of `garage`).
PlayerCar* buySelectedTruck(Component& garage);

// The garage's offer of gold for a watched video: the reward is the gold popup, not
// a level.
void showGarageRewardedVideo();

}  // namespace qm
