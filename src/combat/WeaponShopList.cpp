/*
 * Describes the shop's data to the loader and checks it in two layers: each entry on its own, then
 * the list as a whole. Problems are reported through the load context.
 */
#include "combat/WeaponShopList.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

void WeaponShopList::Entry::Describe(Describer<WeaponShopList::Entry>& d) {
  d.Field("weaponName", &Entry::weaponName);
  d.Field("price", &Entry::price);
  d.Field("pickup", &Entry::pickup);
  d.ValidateStruct([](const Entry& entry, LoadContext& ctx) {
    if (entry.weaponName.empty()) ctx.Error("weaponName must name the weapon");
    // Zero must pass here because the list check requires it of weapon 0.
    if (entry.price < 0) ctx.Error("price must be 0 or more coins, got " + std::to_string(entry.price));
  });
}

void WeaponShopList::Describe(Describer<WeaponShopList>& d) {
  d.Field("weapons", &WeaponShopList::weapons);
  d.Validate([](const WeaponShopList& list, LoadContext& ctx) {
    auto at = ctx.At("weapons");
    // The empty case comes first so that weapons[0] is read only when it exists. A first price of
    // 50 is reported here although the entry's own check accepts it.
    if (list.weapons.empty())
      ctx.Error("weapons must list at least the backup weapon (shop index 0)");
    else if (list.weapons[0].price != 0)
      ctx.Error("weapon 0 is the backup weapon every player owns: its price must be 0, got " +
                std::to_string(list.weapons[0].price));
  });
}

using WeaponShopListEntry = WeaponShopList::Entry;
WF_REGISTER_STRUCT(WeaponShopListEntry)
WF_REGISTER_TYPE(WeaponShopList, void)

}  // namespace wf
