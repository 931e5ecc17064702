// The default profile's trucks against the garage's bar scales and the level
// rewards: every stat stays on its bar after five upgrades, the trucks differ, the
// second truck is bought after a few won levels and the last one late, and free
// roam is within reach early in the campaign.

#include "frontend/VehicleMenuManager.h"
#include "level/GameOverMenuManager.h"
#include "platform/core/random.h"
#include "session/PlayerDataController.h"
#include "tests/support/fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <set>
#include <tuple>

namespace qm::test {
namespace {

// The lowest and the highest gold the level end pays for a win at `level`: the
// extremes of many draws (a band holds at most a few thousand values).
std::pair<int, int> winGoldRange(int level) {
  Random random(7);
  int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
  for (int i = 0; i < 100'000; ++i) {
    const int g = GameOverMenuManager::WinGold(level, random);
    lowest = std::min(lowest, g);
    highest = std::max(highest, g);
  }
  return {lowest, highest};
}

TEST(DefaultProfile, TrucksFitTheBarsAndTheEconomy) {
  EngineConfig cfg;
  cfg.contentDir = contentDir();
  cfg.dataDir = freshDataDir();
  Engine engine(cfg);
  engine.instantiate(engine.templateAsset("PlayerDataController"));
  ASSERT_TRUE(PlayerDataController::Instance);
  const PlayerDataSerializeable& p = PlayerDataController::Instance->playerData;
  ASSERT_EQ(p.CarsList.size(), 5u);

  const float fully = std::pow(1.1f, 5.0f);
  std::set<std::tuple<float, float, float, float>> distinct;
  for (const PlayerCar& c : p.CarsList) {
    SCOPED_TRACE(c.ID);
    const std::pair<float, float> stats[] = {{c.Speed, VehicleMenuManager::MAX_SPEED},
                                             {c.Acceleration, VehicleMenuManager::MAX_ACC},
                                             {c.Control, VehicleMenuManager::MAX_CTRL},
                                             {c.N2O, VehicleMenuManager::MAX_N2O}};
    for (const auto& [value, max] : stats) {
      EXPECT_GT(value / max, 0.15f);        // a bar that shows something
      EXPECT_LE(value * fully, max * 1.0001f);  // and stays on its scale when fully upgraded
    }
    distinct.insert({c.Speed, c.Acceleration, c.Control, c.N2O});
    EXPECT_EQ(c.isLocked, c.ID != 1);
    EXPECT_GT(c.UpgradePrice, 0);
  }
  EXPECT_EQ(distinct.size(), 5u);
  for (std::size_t i = 1; i < p.CarsList.size(); ++i) EXPECT_GT(p.CarsList[i].UnlockPrice, p.CarsList[i - 1].UnlockPrice);

  // Gold after winning levels 1..n of one mode, with the lowest and the highest draws.
  auto gold = [&](int n, bool high) {
    int g = p.PlayerGold;
    for (int level = 1; level <= n; ++level) {
      const auto [lowest, highest] = winGoldRange(level);
      g += high ? highest : lowest;
    }
    return g;
  };
  EXPECT_GE(gold(3, false), p.CarsList[1].UnlockPrice);  // the second truck after three wins
  EXPECT_LT(gold(2, true), p.CarsList[1].UnlockPrice);   // but not at once
  EXPECT_LT(gold(11, true), p.CarsList[4].UnlockPrice);  // the last one late in the campaign
  EXPECT_GE(gold(15, false), p.CarsList[4].UnlockPrice);

  // Free roam within the first third of the campaign (five of fifteen levels), even
  // for a player who bought the second truck and the mountains on the way; but not
  // from the starting gold alone.
  ASSERT_EQ(p.envioronmentList.size(), 4u);
  const int mountains = p.envioronmentList[1].UnlockPrice, freeRoam = p.envioronmentList[2].UnlockPrice;
  EXPECT_LT(p.PlayerGold, freeRoam);
  EXPECT_GE(gold(5, false) - p.CarsList[1].UnlockPrice - mountains, freeRoam);
  EXPECT_GE(gold(3, false), freeRoam);  // for one who saves for it
}

}  // namespace
}  // namespace qm::test
