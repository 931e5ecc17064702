// The menu scene laid out on screens of several shapes, with the banner ad at its
// menu place (the top centre).

#include "frontend/MainMenuManager.h"
#include "platform/ads/ad_simulator.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Loads the menu scene with a simulated banner ad and checks that the banner's strip covers no
// filled-in text label on four screens at several sizes. The ad settings are in place before the
// scene loads; then each screen is shown for a frame and laid out again at each size. The
// comparisons are strict, so rectangles that only share an edge do not overlap.
bool overlap(const UIRect& a, const UIRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST(MenuLayout, TheBannerHidesNoLabelOnAnyScreenShape) {
  EngineConfig cfg;
  cfg.contentDir = contentDir();
  cfg.dataDir = freshDataDir();
  Engine engine(cfg);
  AdSimulator& ads = engine.system<AdSimulator>();
  ads.settings().setFillForAll(1);
  ASSERT_EQ(ads.settings().applyOption("load=0"), "");
  ASSERT_EQ(engine.loadSceneNow("UIScene"), "");
  runFrames(engine, 3);
  ASSERT_EQ(ads.bannerPosition(), "top");
  UISystem& ui = engine.system<UISystem>();
  const SceneObject* strip = engine.find("AdBanner/Strip");
  ASSERT_NE(strip, nullptr);
  for (const MenuNames screen : {MenuNames::MAIN_MENU, MenuNames::MODE_SELCT_MENU, MenuNames::ENVIORNMENT_SELECTION,
                                 MenuNames::VEHICLE_MENU}) {
    MainMenuManager::Instance->showMenu(screen);
    runFrames(engine, 1);
    // 16:9, 4:3, 16:10 and 21:9.
    for (const Vec2 size : {Vec2{1280, 720}, Vec2{1920, 1080}, Vec2{1024, 768}, Vec2{1280, 800}, Vec2{2560, 1080}}) {
      SCOPED_TRACE(::testing::Message() << "screen " << static_cast<int>(screen) << " at " << size.x << " x " << size.y);
      // Set before both rectangles are read, so that strip and labels belong to the same size.
      ui.setScreenSize(size);
      UIRect banner;
      ASSERT_TRUE(ui.screenRect(*strip, banner));
      int labels = 0;
      for (const UIElement& e : ui.layout()) {
        const Text* label = e.object->getComponent<Text>();
        // The banner's own labels lie on the strip and would count as hidden.
        if (!label || label->text.empty() || e.object->isDescendantOf(*engine.find("AdBanner"))) continue;
        ++labels;
        EXPECT_FALSE(overlap(e.rect, banner)) << e.object->path() << " \"" << label->text << "\"";
      }
      // Without this, a layout that yielded no labels would pass unnoticed.
      EXPECT_GT(labels, 3);
    }
  }
}

}  // namespace
}  // namespace qm::test
