#include "missions/ObjectRepositioner.h"

namespace qm {

void ObjectRepositioner::reflect(TypeBuilder<ObjectRepositioner>& t) { t.field("enemy", &ObjectRepositioner::enemy); }

}  // namespace qm
