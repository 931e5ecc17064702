/*
 * Publishes the catalogue's owner through a static reference and builds and checks addresses. The
 * address functions and Catalogue are static and work without an owner.
 */
#include "monetisation/PromoController.h"

#include "platform/core/engine.h"

#include <string_view>

namespace qm {

void PromoController::reflect(TypeBuilder<PromoController>& t) { t.field("adsList", &PromoController::adsList); }

std::string PromoController::StorePage(const std::string& bundleId) {
  return std::string(QM_STORE_DETAILS_URL) + "?id=" + bundleId;
}

bool PromoController::IsWebAddress(const std::string& address) {
  // Schemes are case-insensitive: "HTTPS://" is as good as "https://".
  auto startsWith = [&address](std::string_view scheme) {
    if (address.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const char c = address[i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) return false;
    }
    return true;
  };
  return startsWith("https://") || startsWith("http://");
}

const std::vector<Ref<AdsList>>& PromoController::Catalogue() {
  // The result is a reference, so the empty list must outlive the call.
  static const std::vector<Ref<AdsList>> kNone;
  return instance ? instance->adsList : kNone;
}

void PromoController::onCreate() {
  instance = Ref<PromoController>(this);
  engine().keepAcrossLoads(object());
}

void PromoController::onDestroy() {
  // If a newer owner has taken over, its reference must stay.
  if (instance == this) instance.reset();
}

}  // namespace qm
