#pragma once
// Drives an object's animations from a controller asset. The animation system of a
// later issue plays the controller; game code talks to it through parameters set
// at run time: floats, bools and triggers, each kind with its own names.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <map>
#include <set>
#include <string>

namespace qm {

class Animator : public Component {
  QM_COMPONENT(Animator, Component)

  std::string controller;  // controller asset name
  float speed = 1;         // playback rate, 1 = as authored

  // Parameters never set read 0 / false.
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  // A trigger stays set until ResetTrigger, or until the animation system takes it
  // with consumeTrigger.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool isTriggerSet(const std::string& name) const;
  // Clears the trigger; returns whether it was set.
  bool consumeTrigger(const std::string& name);

 private:
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, bool, std::less<>> bools_;
  std::set<std::string, std::less<>> triggers_;
};

}  // namespace qm
