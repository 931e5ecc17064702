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

void PromoClickController::refreshPromoData() {
  promo.reset();
  PromoDataController* owner = PromoDataController::Instance.get();
  const std::size_t n = owner ? owner->playerData.PromoListList.size() : 0;
  for (std::size_t draw = 0; draw < 4 * n; ++draw) {
    const auto i = static_cast<std::size_t>(engine().random().range(0, static_cast<std::int32_t>(n)));
    auto entry = std::static_pointer_cast<PromoDataSerializeableScript>(owner->playerData.PromoListList.sharedEntry(i));
    if (!entry) break;
    promo = entry;
    if (!entry->isPromoClicked) {
      showIcon(true);
      const std::int64_t picture = std::int64_t{entry->Id} - 1;
      if (promoImage && picture >= 0 && picture < static_cast<std::int64_t>(promoSpriteList.size())) {
        promoImage->sprite = promoSpriteList[static_cast<std::size_t>(picture)];
      } else if (promoImage) {
        engine().log().warning("promotion icon: no picture for game " + std::to_string(entry->Id) + " (" +
                               std::to_string(promoSpriteList.size()) + " pictures)");
      }
      return;
    }
  }
  showIcon(false);
}

void PromoClickController::PromoteGame() {
  if (!promo) return;
  const std::shared_ptr<PromoDataSerializeableScript> clicked = promo;
  if (PromoDataController* owner = PromoDataController::Instance.get()) {
    for (PromoDataSerializeableScript& s : owner->playerData.PromoListList)
      if (s.Id == clicked->Id) s.isPromoClicked = true;
    owner->Save();
  }
  const std::string link = clicked->gameLink.value_or("");
  if (PromoController::IsWebAddress(link)) {
    engine().openUrl(link);
  } else {
    engine().log().warning("promotion icon: game " + std::to_string(clicked->Id) + " has the link '" + link +
                           "', which is not an http or https address; not opened");
  }
  refreshPromoData();
  AnalyticsScript::Send("PromoClicked");
}

}  // namespace qm
