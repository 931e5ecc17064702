#include "monetisation/PromoDataController.h"

#include "monetisation/PromoData.h"
#include "platform/core/engine.h"

namespace qm {

void PromoDataController::reflect(TypeBuilder<PromoDataController>& t) {
  t.field("defaultPlayerDataObject", &PromoDataController::defaultPlayerDataObject)
      .field("fileName", &PromoDataController::fileName)
      .op("Load", &PromoDataController::Load)
      .op("Save", &PromoDataController::Save)
      .op("LoadSaveDeafultData", &PromoDataController::LoadSaveDeafultData);
}

void PromoDataController::onCreate() {
  Instance = Ref<PromoDataController>(this);
  engine().keepAcrossLoads(object());
  Load();
}

void PromoDataController::Load() {
  if (file_.load(engine(), fileName, &playerData) != RecordFile::Outcome::Loaded) LoadSaveDeafultData();
}

void PromoDataController::Save() { file_.save(engine(), fileName, &playerData); }

void PromoDataController::LoadSaveDeafultData() {
  const PromoData* defaults = defaultPlayerDataObject ? defaultPlayerDataObject->getComponent<PromoData>() : nullptr;
  if (!defaults)
    throw DataError(defaultPlayerDataObject
                        ? "defaultPlayerDataObject '" + defaultPlayerDataObject->path() + "' has no PromoData component"
                        : std::string("defaultPlayerDataObject is not set"));
  PromoDataSrialized fresh;
  for (std::size_t i = 0; i < defaults->PromoListList.size(); ++i) {
    const Ref<PromoDataScript>& d = defaults->PromoListList[i];
    if (!d) throw DataError("PromoData.PromoListList entry " + std::to_string(i) + " is empty");
    fresh.PromoListList.add(PromoDataSerializeableScript{d->Id, d->gameLink, d->isPromoClicked});
  }
  playerData = std::move(fresh);
  Save();
}

}  // namespace qm
