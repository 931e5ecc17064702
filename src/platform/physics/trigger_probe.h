#pragma once
// A diagnostic for scenes and scripts: counts the trigger events its object
// receives and shows the name of the last other object in a Text. Put it on a
// trigger volume (or on a body) and read its counters from the console:
//   expect get Finish TriggerProbe.enters == 1
//   expect label HUD/LastHit == PhysTruck

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <string>

namespace qm {

class TriggerProbe : public Component {
  QM_COMPONENT(TriggerProbe, Component)

  std::string otherTag;   // count only colliders whose object has this tag; empty counts all
  Ref<Text> label;        // shows the last other object's name; optional
  std::int32_t enters = 0;
  std::int32_t stays = 0;
  std::int32_t exits = 0;
  std::int32_t collisions = 0;  // onCollisionEnter calls (on a solid collider)
  std::string lastOther;        // name of the last other collider's object
  std::int32_t inside = 0;      // enters minus exits

  void Reset();

  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  void onCollisionEnter(const Collision& collision) override;

 private:
  bool counts(const Collider& other) const;
  void note(const Collider& other);
};

}  // namespace qm
