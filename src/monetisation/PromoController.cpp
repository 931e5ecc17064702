#include "monetisation/PromoController.h"

#include "platform/core/engine.h"

namespace qm {

void PromoController::reflect(TypeBuilder<PromoController>& t) { t.field("adsList", &PromoController::adsList); }

std::string PromoController::StorePage(const std::string& bundleId) {
  return std::string(QM_STORE_DETAILS_URL) + "?id=" + bundleId;
}

bool PromoController::IsWebAddress(const std::string& address) {
  return address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
}

const std::vector<Ref<AdsList>>& PromoController::Catalogue() {
  static const std::vector<Ref<AdsList>> kNone;
  return instance ? instance->adsList : kNone;
}

void PromoController::onCreate() {
  instance = Ref<PromoController>(this);
  engine().keepAcrossLoads(object());
}

void PromoController::onDestroy() {
  if (instance == this) instance.reset();
}

}  // namespace qm
