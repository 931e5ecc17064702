/*
 * Gives the hood view interface an empty set of reflected members.
 */
#include "platform/vehicle/hood_view_handler.h"

namespace qm {

void HoodViewHandler::reflect(TypeBuilder<HoodViewHandler>&) {}

}  // namespace qm
