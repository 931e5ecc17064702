/*
 * Passes the overlay's two button operations on to the engine's AdSimulator; the component keeps
 * no state and makes no decision of its own.
 */
#include "platform/ads/ad_overlay_controls.h"

#include "platform/ads/ad_simulator.h"
#include "platform/core/engine.h"

namespace qm {

void AdOverlayControls::reflect(TypeBuilder<AdOverlayControls>& t) {
  t.op("Close", &AdOverlayControls::Close).op("Skip", &AdOverlayControls::Skip);
}

void AdOverlayControls::Close() { engine().system<AdSimulator>().pressClose(); }

void AdOverlayControls::Skip() { engine().system<AdSimulator>().pressSkip(); }

}  // namespace qm
