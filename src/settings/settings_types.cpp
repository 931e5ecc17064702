/*
 * Adds the two settings component classes to the global Registry; neither has a Register() call
 * here.
 */
#include "settings/settings_types.h"

#include "platform/core/registry.h"
#include "settings/SenstivityController.h"
#include "settings/SettingMenuManger.h"

namespace qm {

void registerSettingsTypes() {
  Registry& r = Registry::global();
  r.add<SettingMenuManger>();
  r.add<SenstivityController>();
}

}  // namespace qm
