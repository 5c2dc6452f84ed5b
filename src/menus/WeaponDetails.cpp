/*
 * Describes a weapon's record to the scene loader and reports a negative price as an error.
 */
#include "menus/WeaponDetails.h"

#include <string>

#include "platform/core/TypeRegistry.h"

namespace wf {

void WeaponDetails::Describe(Describer<WeaponDetails>& d) {
  d.Field("owned", &WeaponDetails::owned);
  d.Field("price", &WeaponDetails::price);
  d.Validate([](const WeaponDetails& details, LoadContext& ctx) {
    // Zero passes, as a free weapon; a price of -50 would make BuyWeapon hand AddCoins +50.
    if (details.price < 0) {
      auto at = ctx.At("price");
      ctx.Error("price: expected 0 or more coins, got " + std::to_string(details.price));
    }
  });
}

WF_REGISTER_COMPONENT(WeaponDetails, Component)

}  // namespace wf
