#include "missions/SelfDecativator.h"

#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

void SelfDecativator::reflect(TypeBuilder<SelfDecativator>& t) {
  t.field("deactiveTime", &SelfDecativator::deactiveTime).op("Deactive", &SelfDecativator::Deactive);
}

void SelfDecativator::onEnable() {
  // A new showing starts a new countdown: a call left from an earlier showing
  // would otherwise hide the object too early.
  cancelScheduled("Deactive");
  invoke("Deactive", deactiveTime);
}

void SelfDecativator::Deactive() { object().setShown(false); }

}  // namespace qm
