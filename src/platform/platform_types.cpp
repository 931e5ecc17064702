#include "platform/platform_types.h"

#include "platform/core/reflection.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace qm {

void registerPlatformTypes() {
  Registry& r = Registry::global();
  r.add<Text>("Text");
  r.add<Button>("Button");
}

}  // namespace qm
