#pragma once
// The owner of the cross-promotion catalogue: made in the menu scene from the
// promotion template object and kept across scene loads. Promotion buttons, the
// promotion popup and the more-games popup read `adsList` through `instance`.

#include "monetisation/AdsList.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

#include <string>
#include <vector>

namespace qm {

class PromoController : public Component {
  QM_COMPONENT(PromoController, Component)

 public:
  static inline Ref<PromoController> instance;
  std::vector<Ref<AdsList>> adsList;

  // The store page of a game: the store's app-details address (build setting
  // QM_STORE_DETAILS_URL) with "?id=" and the bundle id appended unchanged.
  static std::string StorePage(const std::string& bundleId);
  // An address the game may open: http:// or https://, the scheme in any case.
  static bool IsWebAddress(const std::string& address);
  // The catalogue of the current owner; empty without one.
  static const std::vector<Ref<AdsList>>& Catalogue();

  void onCreate() override;
  void onDestroy() override;
};

}  // namespace qm
