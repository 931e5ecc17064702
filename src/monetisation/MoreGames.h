#pragma once
// The more-games popup: the banner is out of the way while it is open; its buttons
// open one store page each.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <string>

namespace qm {

class MoreGames : public Component {
  QM_COMPONENT(MoreGames, Component)

 public:
  // Opens the store page of the game with bundle id `URL`.
  void oNMoreGames(std::string URL);

  void onEnable() override;
  void onDisable() override;
};

}  // namespace qm
