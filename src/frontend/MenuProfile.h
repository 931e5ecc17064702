#pragma once
// The menu's access to the player's profile: the profile owner's record, and its
// trucks and environments by 1-based number. A number that names no entry is
// logged as an error of the asking component and answers null, so a bad profile or
// scene never crashes the menu.

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "session/PlayerDataController.h"

#include <string>

namespace qm {

inline PlayerDataSerializeable* menuProfile() {
  return PlayerDataController::Instance ? &PlayerDataController::Instance->playerData : nullptr;
}

inline void saveMenuProfile() {
  if (PlayerDataController::Instance) PlayerDataController::Instance->Save();
}

inline PlayerCar* profileCar(PlayerDataSerializeable& p, std::int32_t number, Component& who) {
  if (number >= 1 && static_cast<std::size_t>(number) <= p.CarsList.size()) return &p.CarsList[static_cast<std::size_t>(number - 1)];
  who.engine().log().error(describeComponent(who) + ": truck " + std::to_string(number) + " is not one of the profile's " +
                           std::to_string(p.CarsList.size()) + " trucks");
  return nullptr;
}

inline PlayerEnvironment* profileEnvironment(PlayerDataSerializeable& p, std::int32_t number, Component& who) {
  if (number >= 1 && static_cast<std::size_t>(number) <= p.envioronmentList.size())
    return &p.envioronmentList[static_cast<std::size_t>(number - 1)];
  who.engine().log().error(describeComponent(who) + ": environment " + std::to_string(number) +
                           " is not one of the profile's " + std::to_string(p.envioronmentList.size()) + " environments");
  return nullptr;
}

}  // namespace qm
