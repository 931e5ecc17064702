/*
 * Registers the enemy reference with reflection and does nothing else.
 */
#include "missions/ObjectRepositioner.h"

#include "platform/core/reflection.h"

namespace qm {

void ObjectRepositioner::reflect(TypeBuilder<ObjectRepositioner>& t) { t.field("enemy", &ObjectRepositioner::enemy); }

}  // namespace qm
