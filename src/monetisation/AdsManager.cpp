#include "monetisation/AdsManager.h"

#include "platform/core/engine.h"

namespace qm {

void AdsManager::onStart() {
  RequestInterstitial();
  engine().keepAcrossLoads(object());
}

}  // namespace qm
