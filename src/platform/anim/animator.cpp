/*
 * Stores parameters by name in three separate containers, one for each kind, which game code fills
 * and parts such as AnimatedJoint and AnimatedPart read back.
 */
#include "platform/anim/animator.h"

namespace qm {

void Animator::SetFloat(const std::string& name, float value) { floats_[name] = value; }

float Animator::GetFloat(const std::string& name) const {
  // Looking up with find keeps the read const and adds no entry for a name that was never set.
  const auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void Animator::SetBool(const std::string& name, bool value) { bools_[name] = value; }

bool Animator::GetBool(const std::string& name) const {
  const auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

// A set holds a name once, so setting a trigger twice before it is taken counts as one.
void Animator::SetTrigger(const std::string& name) { triggers_.insert(name); }

void Animator::ResetTrigger(const std::string& name) { triggers_.erase(name); }

bool Animator::isTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }

// Erasing returns how many names were removed, 0 or 1, so a second call in a row returns false.
bool Animator::consumeTrigger(const std::string& name) { return triggers_.erase(name) != 0; }

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("controller", &Animator::controller)
      .field("speed", &Animator::speed)
      .op("SetFloat", &Animator::SetFloat)
      .op("GetFloat", &Animator::GetFloat)
      .op("SetBool", &Animator::SetBool)
      .op("GetBool", &Animator::GetBool)
      .op("SetTrigger", &Animator::SetTrigger)
      .op("ResetTrigger", &Animator::ResetTrigger)
      .op("isTriggerSet", &Animator::isTriggerSet);
}

}  // namespace qm
