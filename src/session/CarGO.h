/*
 * Seven private numbers, each with a getter and a setter that stores the value as given: there is
 * no range check and no tie between fields, so raising the level leaves the price and the speed as
 * they were.
 */
#pragma once
// A plain holder of one vehicle's garage values. Nothing uses it yet and it is
// not saved.

#include <cstdint>

namespace qm {

class CarGO {
 public:
  std::int64_t getUnlockPrice() const { return UnlockPrice; }
  void setUnlockPrice(std::int64_t v) { UnlockPrice = v; }
  std::int64_t getUpgradePrice() const { return UpgradePrice; }
  void setUpgradePrice(std::int64_t v) { UpgradePrice = v; }
  std::int32_t getUpgradeLevel() const { return UpgradeLevel; }
  void setUpgradeLevel(std::int32_t v) { UpgradeLevel = v; }
  double getSpeed() const { return Speed; }
  void setSpeed(double v) { Speed = v; }
  double getAcceleration() const { return Acceleration; }
  void setAcceleration(double v) { Acceleration = v; }
  double getControl() const { return Control; }
  void setControl(double v) { Control = v; }
  double getN2O() const { return N2O; }
  void setN2O(double v) { N2O = v; }

 private:
  // Prices are 64-bit here but 32-bit in PlayerCar and DataContainerCar, so copying one across
  // would narrow it.
  std::int64_t UnlockPrice = 0;
  std::int64_t UpgradePrice = 0;
  std::int32_t UpgradeLevel = 0;
  double Speed = 0;
  double Acceleration = 0;
  double Control = 0;
  double N2O = 0;
};

}  // namespace qm
