// WeaponShopList: the weapons the shop sells, in shop order, as a data asset ("kind": "asset", "type":
// "WeaponShopList"; the game's list is assets/shop/weapons.json). Shop index k is the player's weapon
// slot k + 1: the Gameplay holder's weaponOrder is built from the same list, and the main menu's shop
// reads its names, prices and pick-up models from it. Weapon 0 is the backup pistol, always owned.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Asset.h"

namespace wf {

template <class T>
class Describer;
class Template;

class WeaponShopList : public Asset {
 public:
  struct Entry {
    std::string weaponName;            // shown in the shop and on the HUD; the model's name in the holder
    int price = 0;                     // coins, >= 0; weapon 0 is free (always owned)
    std::shared_ptr<Template> pickup;  // the weapon as it lies in the world (shop display, drops)

    static void Describe(Describer<Entry>& d);
  };

  std::vector<Entry> weapons;  // in shop order, at least one

  static void Describe(Describer<WeaponShopList>& d);
};

}  // namespace wf
