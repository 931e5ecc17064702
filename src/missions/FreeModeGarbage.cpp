#include "missions/FreeModeGarbage.h"

#include "missions/GarbageAmount.h"
#include "platform/core/engine.h"
#include "session/MConstants.h"

namespace qm {

void FreeModeGarbage::reflect(TypeBuilder<FreeModeGarbage>& t) {
  t.field("pickupPoints", &FreeModeGarbage::pickupPoints)
      .field("dropPoints", &FreeModeGarbage::dropPoints)
      .field("lastPoint", &FreeModeGarbage::lastPoint)
      .op("pickOn", &FreeModeGarbage::pickOn)
      .op("dropOn", &FreeModeGarbage::dropOn);
}

void FreeModeGarbage::clear() {
  // Taken out at the end of the frame: the stop or checkpoint that asked for the
  // change lies inside the copy and finishes its step first.
  if (nextPick) engine().destroy(*nextPick);
  if (nextDrop) engine().destroy(*nextDrop);
  nextPick.reset();
  nextDrop.reset();
}

Ref<SceneObject> FreeModeGarbage::place(const Ref<SceneObject>& set) {
  if (!set) {
    engine().log().warning(describeComponent(*this) + ": no template set to place");
    return nullptr;
  }
  const Vec3 at = lastPoint ? lastPoint->position() : object().position();
  const Quat turn = lastPoint ? lastPoint->rotation() : object().rotation();
  SceneObject& copy = engine().instantiate(*set, at, turn, &object());
  copy.setPositionAndRotation(at, turn);
  return Ref<SceneObject>(copy);
}

void FreeModeGarbage::pickOn() {
  clear();
  nextPick = place(pickupPoints);
  MConstants::GARBAGE_AMOUNT = 0;
  if (GarbageAmount::instance) GarbageAmount::instance->ShowLoad();
}

void FreeModeGarbage::dropOn() {
  clear();
  nextDrop = place(dropPoints);
}

}  // namespace qm
