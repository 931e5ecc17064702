/*
 * Passes a component's own requests on to the engine of its object, which keeps the active lists,
 * scheduled calls and routines. engine() goes through object_, so these calls need a component
 * that is already attached to an object.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

#include <stdexcept>

namespace qm {

Engine& Component::engine() const { return object_->engine(); }

Component* Component::firstOwnComponentWhere(bool (*test)(const Component&)) const {
  for (const auto& c : object_->components()) {
    if (test(*c)) return c.get();
  }
  return nullptr;
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Outside the scene only the flag changes; the engine reads it when the object is later shown.
  if (!object_ || !object_->inScene()) return;
  if (on) {
    engine().activateComponent(*this);
  } else {
    engine().deactivateComponent(*this);
  }
}

void Component::invoke(std::string_view op, double delay) {
  const OpInfo* info = type_ ? type_->op(op) : nullptr;
  if (!info) throw std::logic_error(type_->name + " has no operation '" + std::string(op) + "'");
  if (info->arity != 0) throw std::logic_error(type_->name + "." + std::string(op) + " needs arguments");
  // The operation was looked up above, so an unknown name fails at this call, not after the delay.
  // Its name becomes the label, which lets isScheduled(op) find it.
  schedule(
      delay,
      [this, info] {
        NoReferenceContext ctx;
        info->call(*this, {}, ctx);
      },
      std::string(op));
}

void Component::schedule(double delay, Callback fn, std::string label) {
  engine().schedule(*this, delay, std::move(fn), std::move(label));
}

void Component::cancelScheduled(std::string_view label) { engine().cancelScheduled(*this, label); }

bool Component::isScheduled(std::string_view label) const { return engine().isScheduled(*this, label); }

void Component::startRoutine(Routine routine) { engine().startRoutine(*this, std::move(routine)); }

void Component::stopRoutines() { engine().stopRoutines(*this); }

}  // namespace qm
