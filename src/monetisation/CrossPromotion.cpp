/*
 * Fills a promotion panel with a randomly picked game from the PromoController catalogue. Setup
 * picks the entry and remembers its bundle id, OnInstallClick opens the store page for that id,
 * and both buttons end by destroying the panel.
 */
#include "monetisation/CrossPromotion.h"

#include "monetisation/PromoController.h"
#include "platform/core/engine.h"

namespace qm {

void CrossPromotion::reflect(TypeBuilder<CrossPromotion>& t) {
  t.field("myIconImage", &CrossPromotion::myIconImage)
      .field("rectangleImage", &CrossPromotion::rectangleImage)
      .field("gameName", &CrossPromotion::gameName)
      .field("punchLine", &CrossPromotion::punchLine)
      .field("rating", &CrossPromotion::rating)
      .field("bundleID", &CrossPromotion::bundleID)
      .field("randomIndex", &CrossPromotion::randomIndex)
      .op("Setup", &CrossPromotion::Setup)
      .op("OnInstallClick", &CrossPromotion::OnInstallClick)
      .op("OnClose", &CrossPromotion::OnClose);
}

void CrossPromotion::Setup() {
  const auto& list = PromoController::Catalogue();
  const AdsList* game = nullptr;
  if (!list.empty()) {
    // The result is used directly as an index, so this relies on range leaving out its upper
    // bound: three games give 0, 1 or 2.
    randomIndex = engine().random().range(0, static_cast<std::int32_t>(list.size()));
    game = list[static_cast<std::size_t>(randomIndex)].get();
  }
  // Shows both pictures when a game was picked and hides them otherwise, calling setShown only
  // when the state differs.
  for (const Ref<Image>& img : {myIconImage, rectangleImage})
    if (img && img->object().shownSelf() != (game != nullptr)) img->object().setShown(game != nullptr);
  if (!game) {
    // An empty id is what keeps OnInstallClick from opening a store page when the catalogue has no
    // games.
    bundleID.clear();
    return;
  }
  bundleID = game->BundleId;
  if (myIconImage) myIconImage->sprite = game->Icon;
  if (rectangleImage) rectangleImage->sprite = game->RectangleIcon;
  if (gameName) gameName->text = game->Name;
  if (punchLine) punchLine->text = game->PunchLine;
  if (rating) rating->text = game->Rating;
}

// Closes the panel even when there was no page to open.
void CrossPromotion::OnInstallClick() {
  if (!bundleID.empty()) engine().openUrl(PromoController::StorePage(bundleID));
  OnClose();
}

// Destroys the whole panel object, not just this component.
void CrossPromotion::OnClose() { engine().destroy(object()); }

}  // namespace qm
