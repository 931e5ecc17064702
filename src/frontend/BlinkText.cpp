/*
 * Switches a label on and off in an endless routine, started on each enable; one full cycle takes
 * 0.6 s.
 */
#include "frontend/BlinkText.h"

#include "platform/core/routine.h"

namespace qm {

void BlinkText::reflect(TypeBuilder<BlinkText>& t) { t.field("flashingText", &BlinkText::flashingText); }

void BlinkText::onEnable() { startRoutine(Blink()); }

Routine BlinkText::Blink() {
  while (true) {
    if (flashingText) flashingText->setEnabled(true);
    co_await waitSeconds(0.3);
    if (flashingText) flashingText->setEnabled(false);
    co_await waitSeconds(0.3);
  }
}

}  // namespace qm
