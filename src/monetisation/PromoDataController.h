#pragma once
// The owner of the promotion list and its file "Promodata.Gd": made in the menu
// scene from a template object and kept across scene loads. It loads the list when
// it is created (or builds it from the default PromoData and saves it); a click on
// a promotion icon marks the game and saves.

#include "monetisation/PromoData.h"
#include "monetisation/PromoDataSrialized.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "session/RecordFileOwner.h"

namespace qm {

// playerData (the promotion list), defaultPlayerDataObject (with a PromoData
// component), fileName, Load, Save and LoadSaveDeafultData come from
// RecordFileOwner.
class PromoDataController : public RecordFileOwner<PromoDataSrialized, PromoData> {
  QM_COMPONENT(PromoDataController, Component)

  PromoDataController() : RecordFileOwner("promotion list", "/Promodata.Gd") {}

  static inline Ref<PromoDataController> Instance;

  void onCreate() override;

 protected:
  PromoDataSrialized fromDefaults(const PromoData& defaults) const override;
};

}  // namespace qm
