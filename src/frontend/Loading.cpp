/*
 * Registers the marker's type with no fields and no ops.
 */
#include "frontend/Loading.h"

namespace qm {

void Loading::reflect(TypeBuilder<Loading>&) {}

}  // namespace qm
