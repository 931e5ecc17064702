/*
 * Draws a random catalogue game and keeps its bundle id for the click. Enabling runs Setup, and a
 * click opens the page of the stored id, then schedules Setup again.
 */
#include "monetisation/PromoButton.h"

#include "monetisation/PromoController.h"
#include "platform/core/engine.h"

#include <algorithm>

namespace qm {

void PromoButton::reflect(TypeBuilder<PromoButton>& t) {
  t.field("myIconImage", &PromoButton::myIconImage)
      .field("bundleID", &PromoButton::bundleID)
      .field("button", &PromoButton::button)
      .field("randomIndex", &PromoButton::randomIndex)
      .field("RectangleIcon", &PromoButton::RectangleIcon)
      .op("Setup", &PromoButton::Setup)
      .op("OnButtonClick", &PromoButton::OnButtonClick);
}

void PromoButton::onStart() {
  button = Ref<Button>(getComponent<Button>());
  if (!button) return;
  // The binding finds its method by name, so "OnButtonClick" must match the operation registered
  // in reflect.
  Binding click;
  click.target = Ref<SceneObject>(object());
  click.component = std::string(kTypeName);
  click.operation = "OnButtonClick";
  button->onClick.push_back(std::move(click));
}

void PromoButton::Setup() {
  const auto& list = PromoController::Catalogue();
  auto fits = [this](const Ref<AdsList>& g) { return g && (!RectangleIcon || !g->RectangleIcon.empty()); };
  // Drawing again until a game fits needs one that does; without it the icon hides.
  if (std::none_of(list.begin(), list.end(), fits)) {
    // An empty id is what makes OnButtonClick do nothing, so an old game cannot be opened from
    // here.
    bundleID.clear();
    if (myIconImage) myIconImage->object().setShown(false);
    return;
  }
  // The upper bound has to be exclusive, as the result is used as an index: 5 games give 0 to 4.
  // Null entries are drawn again too.
  do {
    randomIndex = engine().random().range(0, static_cast<std::int32_t>(list.size()));
  } while (!fits(list[static_cast<std::size_t>(randomIndex)]));
  const AdsList& game = *list[static_cast<std::size_t>(randomIndex)];
  bundleID = game.BundleId;
  if (myIconImage) {
    myIconImage->sprite = RectangleIcon ? game.RectangleIcon : game.Icon;
    if (!myIconImage->object().shownSelf()) myIconImage->object().setShown(true);
  }
}

void PromoButton::OnButtonClick() {
  if (bundleID.empty()) return;
  engine().openUrl(PromoController::StorePage(bundleID));
  // Until Setup runs the old id stays, so another click opens the same page.
  invoke("Setup", 2.0);
}

}  // namespace qm
