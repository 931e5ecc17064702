#pragma once
// One promotion icon: shows a promoted game of Promodata.Gd that the player has not
// clicked yet; a click marks the game (saved), opens its link, moves on to another
// unclicked game and sends "PromoClicked". With every game clicked, an empty list
// or no promotion owner, the icon is hidden.

#include "monetisation/PromoDataSrialized.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"
#include "platform/ui/image.h"

#include <memory>
#include <string>
#include <vector>

namespace qm {

// What both promotion icons (this one and the main menu's) do. The draw: up to
// 4 x N entries of the promotion list, with replacement, for the first game not
// clicked yet; none when every draw hit a clicked game, a null entry was drawn, or
// there is no list.
std::shared_ptr<PromoDataSerializeableScript> drawUnclickedPromotion(Engine& engine);
// The click on the icon showing `game` (an entry of the list): every entry with its
// Id is marked clicked, the list is saved, and the game's own link is opened when
// it is a web address (else a warning that starts with `who`).
void markAndOpenPromotion(Engine& engine, const PromoDataSerializeableScript& game, const std::string& who);

class PromoClickController : public Component {
  QM_COMPONENT(PromoClickController, Component)

 public:
  // Icon pictures (PNG paths under data/); picture Id - 1 belongs to game Id.
  std::vector<std::string> promoSpriteList;
  // The game shown now (an entry of the promotion list), or none.
  std::shared_ptr<PromoDataSerializeableScript> promo;
  Ref<Image> promoImage;

  // Draws up to 4 x N entries (with replacement) for an unclicked game and shows
  // it, else hides the icon.
  void refreshPromoData();
  void PromoteGame();
  // The Id of the game shown, 0 for none (for the console).
  std::int32_t promoId() const { return promo ? promo->Id : 0; }

  void onEnable() override { refreshPromoData(); }

 private:
  void showIcon(bool shown);
};

}  // namespace qm
