#pragma once
// A simpler garage with buying only: no upgrades, no stat bars, no drive-off. The
// trucks switch at once; a locked current truck falls back to the last unlocked one.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <vector>

namespace qm {

class MainMenuManager;
struct PlayerDataSerializeable;

class VehicleMenuManagerOffRoad : public Component {
  QM_COMPONENT(VehicleMenuManagerOffRoad, Component)

 public:
  Ref<MainMenuManager> menuManger;
  Ref<SceneObject> carLock;
  Ref<Text> BuyPrice;
  std::vector<Ref<SceneObject>> GarageCars;
  PlayerDataSerializeable* playerData = nullptr;
  Ref<SceneObject> BuyButton;
  bool isMoveAble = true;
  std::int32_t currentCar = 1, previousCar = 1;
  std::int32_t maxCars = 5;  // the number of GarageCars once the garage opens
  static constexpr std::int32_t minCars = 1;

  void loadNextCar();
  void loadPreviousCar();
  void makeMoveAble();
  void refreshContent();
  void Unlock();
  void ShowRewardedAdd();

  void onEnable() override;
  void onDisable() override;

 private:
  void switchTo(std::int32_t next, double lockSeconds);
  SceneObject* truck(std::int32_t number) const;
};

}  // namespace qm
