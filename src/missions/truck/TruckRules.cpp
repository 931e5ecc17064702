/*
 * Hooks the game's truck rules into the shared vehicle kit: the constructor registers three
 * callbacks, and from then on the kit drives everything. Trigger entries go to onTrigger, which
 * handles water and fuel itself and passes hurdles to hurdleHit. Contacts go to onContact, which
 * edits the crash response handed to it. Damage is one count in MConstants shared by all vehicles,
 * while the spacing between hits is kept per vehicle in lastHit_.
 */
#include "missions/truck/TruckRules.h"

#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_kit.h"
#include "session/MConstants.h"

#include <algorithm>
#include <string>

namespace qm {

namespace {

// Looks at the collider's own object first, then at the object holding the rigid body, so a tag on
// the body's root also covers colliders on its children. Either may be null.
bool taggedContact(const Collision& c, std::string_view tag) {
  if (c.collider && c.collider->object().compareTag(tag)) return true;
  return c.rigidbody && c.rigidbody->object().compareTag(tag);
}

}  // namespace

TruckRules::TruckRules(Engine& engine) : engine_(engine) {
  VehicleKit& kit = engine.system<VehicleKit>();
  // The kit keeps this lambda with a raw this, so the object must live as long as the kit can call
  // it.
  kit.addTriggerRule([this](VehicleController& v, Collider& other, VehicleTriggerPhase phase) { onTrigger(v, other, phase); });
  kit.addContactRule([](VehicleController&, const Collision& c, CrashResponse& r) { onContact(c, r); });
  // The garbage in the player's truck weighs what the load display says.
  kit.addStepRule([](VehicleController& v, float) {
    // Vehicles that take no driving input keep their own payload. A negative amount counts as
    // empty: -3 gives 0, 250 gives 250.
    if (v.allowDrivingInput) v.payload = static_cast<float>(std::max(MConstants::GARBAGE_AMOUNT, 0));
  });
}

void TruckRules::onTrigger(VehicleController& v, Collider& other, VehicleTriggerPhase phase) {
  // Only the entry counts, so staying inside a volume or leaving it costs and gives nothing.
  if (phase != VehicleTriggerPhase::Enter) return;
  const SceneObject& volume = other.object();
  if (volume.compareTag("Water")) {
    HudMenuManager::LoseLevel();
    return;
  }
  if (MConstants::CurrentGameMode != MConstants::GAME_MODES::TRUCK_PARKING) return;
  if (volume.compareTag("hurdle")) {
    hurdleHit(v);
  } else if (volume.compareTag("Fuel")) {
    HudMenuManager* hud = HudMenuManager::instance.get();
    if (hud && hud->FuelImage) hud->FuelImage->setFillAmount(hud->FuelImage->fillAmount() + kFuelPerPickup);
  }
}

void TruckRules::hurdleHit(VehicleController& v) {
  const double now = engine_.time();
  // Drops entries whose vehicle reference has gone empty, so the list does not grow with vehicles
  // that no longer exist.
  std::erase_if(lastHit_, [](const auto& e) { return !e.first; });
  auto it = std::find_if(lastHit_.begin(), lastHit_.end(), [&](const auto& e) { return e.first.get() == &v; });
  // The gap runs from the last counted hit, as ignored ones do not restart it. After a hit at 10.0
  // s, one at 15.0 s is still ignored and one at 15.1 s counts.
  if (it != lastHit_.end() && now - it->second <= kHitSpacing) return;
  if (MConstants::isGameOver) return;
  if (it == lastHit_.end()) {
    lastHit_.emplace_back(Ref<VehicleController>(v), now);
  } else {
    it->second = now;
  }
  engine_.vibrate();
  ++MConstants::DemageCount;
  if (LevelsManager* levels = LevelsManager::instance.get(); levels && levels->winSoundSource)
    levels->winSoundSource->PlayOneShot(levels->crash);
  HudMenuManager* hud = HudMenuManager::instance.get();
  if (hud && hud->damageCountText)
    hud->damageCountText->text = std::to_string(MConstants::DemageCount) + " / " + std::to_string(kMaxDamage);
  // Equality makes the loss fire on the step from 3 to 4 and not on a count beyond it.
  if (MConstants::DemageCount == kMaxDamage) {
    engine_.vibrate();
    HudMenuManager::LoseLevel();
  }
}

std::optional<double> TruckRules::lastCountedHit(const VehicleController& v) const {
  for (const auto& [vehicle, time] : lastHit_) {
    if (vehicle.get() == &v) return time;
  }
  return std::nullopt;
}

void TruckRules::onContact(const Collision& c, CrashResponse& response) {
  // Goods is tested first, so a contact carrying both tags loses its whole response and not just
  // the shake.
  if (taggedContact(c, "Goods")) {
    response = CrashResponse{false, false, false};
  } else if (taggedContact(c, "Bricks")) {
    response.shake = false;
  }
}

}  // namespace qm
