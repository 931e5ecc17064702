#pragma once
// The garage: a carousel of five display trucks (the outgoing truck drives off to
// `target` before the next one appears), the shown truck's four stat bars, and buy,
// upgrade and play for it. Choosing a truck makes it the profile's current vehicle.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <vector>

namespace qm {

class MainMenuManager;
struct PlayerDataSerializeable;

class VehicleMenuManager : public Component {
  QM_COMPONENT(VehicleMenuManager, Component)

 public:
  std::vector<Ref<SceneObject>> GarageCars;  // truck number - 1; each carries an Animator
  Ref<MainMenuManager> menuManger;
  Ref<SceneObject> carLock;
  Ref<SceneObject> target;  // where an outgoing truck drives
  float speed = 10;         // of an outgoing truck, units per second
  Ref<SceneObject> BuyButton, UpgradeButton, FullyUpgradedButton;
  Ref<Text> BuyPrice, UpgradePrice;
  std::vector<Ref<Image>> SpeedBars, AccBars, CtrlBars, N2oBars;
  bool move = false;
  std::int32_t currentCar = 1, previousCar = 1;
  static constexpr std::int32_t maxCars = 5;
  static constexpr std::int32_t minCars = 1;
  PlayerDataSerializeable* playerData = nullptr;
  static constexpr float MAX_SPEED = 220;
  static constexpr float MAX_ACC = 50;
  static constexpr float MAX_CTRL = 100;
  static constexpr float MAX_N2O = 100;
  bool isMoveAble = true;
  bool isReset = false;

  // Where the display trucks stand, and where a truck that has driven off is parked.
  static inline const Vec3 kGaragePosition{-24.36f, 1.51f, 13.45f};

  void loadNextCar();
  void loadPreviousCar();
  void makeMoveAble();
  void refreshContent();
  void Unlock();
  void upgrade();
  void ShowRewardedAdd();

  // Fill of bar `index` of a stat: the current value on the second bar, the value
  // after one more upgrade on the others.
  static float BarFill(float stat, float max, std::size_t index);

  void onEnable() override;
  void onDisable() override;
  void onUpdate(float dt) override;

 private:
  void switchTo(std::int32_t next);
  void showTruck(std::int32_t number);
  SceneObject* truck(std::int32_t number) const;
};

}  // namespace qm
