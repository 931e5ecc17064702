/*
 * Draws, shows and marks promoted games. The list held by PromoDataController is the shared state:
 * a click marks entries there and saves them, and the next draw reads those marks. The two free
 * functions take the engine as an argument because they serve another icon besides this component.
 */
#include "monetisation/PromoClickController.h"

#include "monetisation/AnalyticsScript.h"
#include "monetisation/PromoController.h"
#include "monetisation/PromoDataController.h"
#include "platform/core/engine.h"

namespace qm {

void PromoClickController::reflect(TypeBuilder<PromoClickController>& t) {
  t.field("promoSpriteList", &PromoClickController::promoSpriteList)
      .field("promoImage", &PromoClickController::promoImage)
      .op("refreshPromoData", &PromoClickController::refreshPromoData)
      .op("PromoteGame", &PromoClickController::PromoteGame)
      .op("promoId", &PromoClickController::promoId);
}

void PromoClickController::showIcon(bool shown) {
  if (promoImage && promoImage->object().shownSelf() != shown) promoImage->object().setShown(shown);
}

std::shared_ptr<PromoDataSerializeableScript> drawUnclickedPromotion(Engine& engine) {
  PromoDataController* owner = PromoDataController::Instance.get();
  const std::size_t n = owner ? owner->playerData.PromoListList.size() : 0;
  // With 3 games there are at most 12 draws. If one of them is unclicked, all 12 miss it with a
  // chance of (2/3)^12, about 0.8%, and the icon hides although a game is left. With no owner n is
  // 0, so `owner` is not dereferenced.
  for (std::size_t draw = 0; draw < 4 * n; ++draw) {
    const auto i = static_cast<std::size_t>(engine.random().range(0, static_cast<std::int32_t>(n)));
    std::shared_ptr<PromoDataSerializeableScript> entry = owner->playerData.PromoListList.entry(i);
    if (!entry) break;
    if (!entry->isPromoClicked) return entry;
  }
  return nullptr;
}

void markAndOpenPromotion(Engine& engine, const PromoDataSerializeableScript& game, const std::string& who) {
  // Copied first: marking may write through `game` itself.
  const std::int32_t id = game.Id;
  const std::string link = game.gameLink.value_or("");
  // Without an owner nothing is marked or saved, but the link is still handled below.
  if (PromoDataController* owner = PromoDataController::Instance.get()) {
    for (PromoDataSerializeableScript& s : owner->playerData.PromoListList)
      if (s.Id == id) s.isPromoClicked = true;
    owner->Save();
  }
  // The link comes from the promotion file: only a web address goes to the browser.
  if (PromoController::IsWebAddress(link)) {
    engine.openUrl(link);
  } else {
    engine.log().warning(who + ": promoted game " + std::to_string(id) + " has the link '" + link +
                         "', which is not an http or https address; not opened");
  }
}

void PromoClickController::refreshPromoData() {
  promo = drawUnclickedPromotion(engine());
  if (!promo) {
    showIcon(false);
    return;
  }
  showIcon(true);
  // Id 1 takes picture 0. The subtraction is done in 64 bits so that the lowest Id cannot
  // overflow. An Id without a picture leaves the previous sprite in place.
  const std::int64_t picture = std::int64_t{promo->Id} - 1;
  if (promoImage && picture >= 0 && picture < static_cast<std::int64_t>(promoSpriteList.size())) {
    promoImage->sprite = promoSpriteList[static_cast<std::size_t>(picture)];
  } else if (promoImage) {
    engine().log().warning("promotion icon: no picture for game " + std::to_string(promo->Id) + " (" +
                           std::to_string(promoSpriteList.size()) + " pictures)");
  }
}

void PromoClickController::PromoteGame() {
  if (!promo) return;
  // This second reference keeps the entry alive during the call, whatever happens to `promo`.
  const std::shared_ptr<PromoDataSerializeableScript> clicked = promo;
  markAndOpenPromotion(engine(), *clicked, "promotion icon");
  // Drawing comes after marking, so the game just clicked is not picked again.
  refreshPromoData();
  AnalyticsScript::Send("PromoClicked");
}

}  // namespace qm
