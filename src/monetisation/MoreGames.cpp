/*
 * Takes the banner down when the popup is enabled and requests it again when it is disabled.
 * Without an AdsManager both steps are skipped and the buttons still work.
 */
#include "monetisation/MoreGames.h"

#include "monetisation/AdsManager.h"
#include "monetisation/PromoController.h"
#include "platform/core/engine.h"

namespace qm {

void MoreGames::reflect(TypeBuilder<MoreGames>& t) { t.op("oNMoreGames", &MoreGames::oNMoreGames); }

void MoreGames::onEnable() {
  if (AdsManager::instance) AdsManager::instance->RemoveBanner();
}

void MoreGames::onDisable() {
  if (AdsManager::instance) AdsManager::instance->RequestBanner();
}

void MoreGames::oNMoreGames(std::string URL) { engine().openUrl(PromoController::StorePage(URL)); }

}  // namespace qm
