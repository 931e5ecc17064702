#pragma once
// A plain holder of a player's rank, coins and vehicles. Nothing uses it yet and
// it is not saved.

#include "session/CarGO.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qm {

class PlayerGO {
 public:
  std::int32_t getRank() const { return Rank; }
  void setRank(std::int32_t v) { Rank = v; }
  std::int64_t getSilverCoins() const { return SilverCoins; }
  void setSilverCoins(std::int64_t v) { SilverCoins = v; }
  std::int64_t getGoldCoins() const { return GoldCoins; }
  void setGoldCoins(std::int64_t v) { GoldCoins = v; }
  const std::vector<CarGO>& getCars() const { return Cars; }
  void setCars(std::vector<CarGO> v) { Cars = std::move(v); }

 private:
  std::int32_t Rank = 0;
  std::int64_t SilverCoins = 0;
  std::int64_t GoldCoins = 0;
  std::vector<CarGO> Cars;
};

}  // namespace qm
