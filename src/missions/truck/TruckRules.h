#pragma once
// The game's own rules for every vehicle the kit drives (the player's truck and
// kit-driven AI vehicles alike), added to the engine's VehicleKit once:
//
//   - driving into a volume tagged "Water" loses the level, in every mode;
//   - in truck parking, a volume tagged "hurdle" costs one of four damage points,
//     at most once per 5 s of game time per vehicle, and the fourth ends the run;
//     a volume tagged "Fuel" adds 0.07 to the fuel gauge;
//   - contacts with objects tagged "Goods" (the truck's own cargo) get no crash
//     response at all, those with "Bricks" no camera shake;
//   - the player's truck carries the garbage it has loaded (GARBAGE_AMOUNT, kg)
//     as payload, so a full truck is heavier.
//
// The HUD installs them when a gameplay scene is created (HudMenuManager::onCreate);
// installing again in the same engine does nothing.

#include "platform/core/engine.h"
#include "platform/core/ref.h"

#include <optional>
#include <utility>
#include <vector>

namespace qm {

class Collider;
class VehicleController;
struct Collision;
struct CrashResponse;
enum class VehicleTriggerPhase;

class TruckRules : public EngineSystem {
 public:
  static constexpr double kHitSpacing = 5;     // s of game time between counted hurdle hits
  static constexpr int kMaxDamage = 4;
  static constexpr float kFuelPerPickup = 0.07f;

  explicit TruckRules(Engine& engine);

  // Adds the rules to the engine's vehicle kit (once per engine).
  static TruckRules& install(Engine& engine) { return engine.system<TruckRules>(); }

  // Game time of the vehicle's last counted hurdle hit; none before the first.
  std::optional<double> lastCountedHit(const VehicleController& v) const;

 private:
  void onTrigger(VehicleController& v, Collider& other, VehicleTriggerPhase phase);
  static void onContact(const Collision& c, CrashResponse& response);
  void hurdleHit(VehicleController& v);

  Engine& engine_;
  std::vector<std::pair<Ref<VehicleController>, double>> lastHit_;
};

}  // namespace qm
