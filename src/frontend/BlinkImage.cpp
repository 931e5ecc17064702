/*
 * Switches an image on and off in an endless routine, started on each enable; one full cycle takes
 * 0.6 s.
 */
#include "frontend/BlinkImage.h"

#include "platform/core/routine.h"

namespace qm {

void BlinkImage::reflect(TypeBuilder<BlinkImage>& t) { t.field("flashingText", &BlinkImage::flashingText); }

void BlinkImage::onEnable() { startRoutine(Blink()); }

Routine BlinkImage::Blink() {
  while (true) {
    if (flashingText) flashingText->setEnabled(true);
    co_await waitSeconds(0.3);
    if (flashingText) flashingText->setEnabled(false);
    co_await waitSeconds(0.3);
  }
}

}  // namespace qm
