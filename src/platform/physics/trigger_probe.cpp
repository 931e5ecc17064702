/*
 * Filters contact events by the other object's tag, tallies them and keeps the latest name. Each
 * handler asks counts() first, so a rejected collider changes no counter, name or label.
 */
#include "platform/physics/trigger_probe.h"

#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"

namespace qm {

bool TriggerProbe::counts(const Collider& other) const {
  return otherTag.empty() || other.object().compareTag(otherTag);
}

void TriggerProbe::note(const Collider& other) {
  lastOther = other.object().name();
  if (label) label->text = lastOther;
}

void TriggerProbe::onTriggerEnter(Collider& other) {
  if (!counts(other)) return;
  ++enters;
  ++inside;
  note(other);
}

// Leaves lastOther alone, so the name stays that of the last enter, exit or collision.
void TriggerProbe::onTriggerStay(Collider& other) {
  if (counts(other)) ++stays;
}

void TriggerProbe::onTriggerExit(Collider& other) {
  if (!counts(other)) return;
  ++exits;
  --inside;
  note(other);
}

void TriggerProbe::onCollisionEnter(const Collision& collision) {
  // The collider pointer may be null, so it is tested before counts() dereferences it.
  if (!collision.collider || !counts(*collision.collider)) return;
  ++collisions;
  note(*collision.collider);
}

// The settings otherTag and label survive, and the label's text is left as it was.
void TriggerProbe::Reset() {
  enters = stays = exits = collisions = inside = 0;
  lastOther.clear();
}

void TriggerProbe::reflect(TypeBuilder<TriggerProbe>& t) {
  t.field("otherTag", &TriggerProbe::otherTag)
      .field("label", &TriggerProbe::label)
      .field("enters", &TriggerProbe::enters)
      .field("stays", &TriggerProbe::stays)
      .field("exits", &TriggerProbe::exits)
      .field("collisions", &TriggerProbe::collisions)
      .field("inside", &TriggerProbe::inside)
      .field("lastOther", &TriggerProbe::lastOther)
      .op("Reset", &TriggerProbe::Reset);
}

}  // namespace qm
