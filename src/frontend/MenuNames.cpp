/*
 * Registers the names of the two menu enumerations with their values, so that both can be used by
 * name. Each pair is written by hand and nothing here checks that the lists are complete: a new
 * enumerator needs an entry here as well as a higher count in the header.
 */
#include "frontend/MenuNames.h"

#include "platform/core/reflection.h"

namespace qm {

void registerMenuNames() {
  using M = MenuNames;
  registerEnum<M>("MenuNames", {{"MAIN_MENU", M::MAIN_MENU},
                                {"MODE_SELCT_MENU", M::MODE_SELCT_MENU},
                                {"ENVIORNMENT_SELECTION", M::ENVIORNMENT_SELECTION},
                                {"VEHICLE_MENU", M::VEHICLE_MENU}});
  using S = SubMenuNames;
  // The values come from the enumerators, so the order of the entries does not matter, while each
  // string has to keep its exact spelling for lookups by name.
  registerEnum<S>("SubMenuNames", {{"SETTING_MENU", S::SETTING_MENU},
                                   {"CAR_UNLOCK_POPUP", S::CAR_UNLOCK_POPUP},
                                   {"CAR_UPGRADE_POPUP", S::CAR_UPGRADE_POPUP},
                                   {"OUT_OF_CASH", S::OUT_OF_CASH},
                                   {"ENV_UNLOCK_POPUP", S::ENV_UNLOCK_POPUP},
                                   {"LOADING", S::LOADING},
                                   {"CONGRATS_POPUP", S::CONGRATS_POPUP},
                                   {"FREE_GOLD_POPUP", S::FREE_GOLD_POPUP},
                                   {"LEVEL_UP", S::LEVEL_UP},
                                   {"LEVEL_UNLOCK_POPUP", S::LEVEL_UNLOCK_POPUP},
                                   {"NO_VIDEO_POPUP", S::NO_VIDEO_POPUP},
                                   {"VIEWING_AD", S::VIEWING_AD},
                                   {"PRIVACY_POLICY", S::PRIVACY_POLICY},
                                   {"MORE_GAMES", S::MORE_GAMES}});
}

}  // namespace qm
