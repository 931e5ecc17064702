#include "platform/ui/text.h"

namespace qm {

void Text::reflect(TypeBuilder<Text>& t) { t.field("text", &Text::text); }

}  // namespace qm
