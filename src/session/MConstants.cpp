/*
 * Turns environment and level numbers into scene names, and expands the header's field list twice
 * more: once to assign the start values and once to register each static under its own name.
 * Register also hands ResetToStartValues to the registry, which ties the two expansions together.
 * A field added to the list is therefore reset and registered with no edit here, while enumerators
 * are listed by hand.
 */
#include "session/MConstants.h"

#include "platform/core/registry.h"

namespace qm {

bool MConstants::IsSnowMountainLevel(std::int32_t levelNumber) {
  switch (levelNumber) {
    case 1: case 4: case 5: case 7: case 10: case 12: case 13: case 15: return true;
    default: return false;
  }
}

// The names are read from the static fields at each call, so a changed MountainEnv changes the
// result. Only environment 2 looks at the level: level 4 gives MountainEnv, level 6 gives
// MountainEnv6, and so does a number outside the snow list, such as 0 or 16.
std::optional<std::string> MConstants::SceneForEnvironment(std::int32_t environment, std::int32_t levelNumber) {
  switch (environment) {
    case 1: return OffCityEnv;
    case 2: return IsSnowMountainLevel(levelNumber) ? MountainEnv : MountainEnv6;
    case 3: return FreeModeEnv;
    case 4: return PradoParking;
    default: return std::nullopt;
  }
}

void MConstants::ResetToStartValues() {
// Each list entry becomes one assignment, and its start expression is evaluated again on every
// reset.
#define QM_MCONSTANTS_RESET(type, name, start) name = start;
  QM_MCONSTANTS_FIELDS(QM_MCONSTANTS_RESET)
#undef QM_MCONSTANTS_RESET
}

void MConstants::Register() {
  using M = GAME_MODES;
  // A new enumerator has to be added to its table here as well, or it stays unregistered.
  registerEnum<GAME_MODES>("GAME_MODES", {{"FREE", M::FREE},
                                          {"LEVEL", M::LEVEL},
                                          {"TRUCK_PARKING", M::TRUCK_PARKING},
                                          {"MOUNTAIN_LEVELS", M::MOUNTAIN_LEVELS}});
  using G = GOODS_TYPES;
  registerEnum<GOODS_TYPES>("GOODS_TYPES", {{"CEMENT_GOODS", G::CEMENT_GOODS},
                                            {"HEYSACK_GOODS", G::HEYSACK_GOODS},
                                            {"PLASTIC_GOODS", G::PLASTIC_GOODS},
                                            {"WOOD_GOODS", G::WOOD_GOODS},
                                            {"TREE_GOODS", G::TREE_GOODS},
                                            {"BOX_GOODS", G::BOX_GOODS},
                                            {"SACK_GOODS", G::SACK_GOODS},
                                            {"GAS_GOODS", G::GAS_GOODS},
                                            {"FUEL_GOODS", G::FUEL_GOODS}});
  using E = LVL_ENV;
  registerEnum<LVL_ENV>("LVL_ENV", {{"SUMMER_04", E::SUMMER_04},
                                    {"SUMMER_05", E::SUMMER_05},
                                    {"WINTER_04", E::WINTER_04},
                                    {"WINTER_05", E::WINTER_05},
                                    {"AUTOMN_04", E::AUTOMN_04},
                                    {"AUTOMN_05", E::AUTOMN_05}});

  StaticBuilder fields = Registry::global().addStatic("MConstants");
// Registers the address of the static itself, not a copy of its value, under the field's exact
// spelling.
#define QM_MCONSTANTS_REGISTER(type, name, start) fields.field(#name, &name);
  QM_MCONSTANTS_FIELDS(QM_MCONSTANTS_REGISTER)
#undef QM_MCONSTANTS_REGISTER
  fields.reset(&ResetToStartValues);
}

}  // namespace qm
