#include "platform/kit/AmmoBox.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/WeaponHolder.h"
#include "platform/kit/WeaponItem.h"

namespace wf {

void AmmoBox::PickUpItem(SceneObject& /*player*/) {
  WeaponHolder* holder = FindObjectOfType<WeaponHolder>();
  WeaponItem* item = holder ? holder->WeaponInSlot(weaponNumber) : nullptr;
  // A scene without an inventory (its guns carried from the start): the box fills the gun in hand.
  if (!holder)
    for (WeaponItem* w : FindObjectsOfType<WeaponItem>())
      if (w->IsHeld() && !w->isMelee) {
        item = w;
        break;
      }
  if (!item) return;
  // A full reserve leaves the box for later.
  if (item->isCarried && item->reserveAmmo >= item->reserveAmmoMax) return;
  item->reserveAmmo = std::min(item->reserveAmmo + ammoToAdd, item->reserveAmmoMax);
  if (!item->isCarried && holder) {
    item->isCarried = true;
    holder->StartSelectWeapon(item->slotIndex, false, false);
  }
  ++timesTaken;
  FinishPickUp();
}

void AmmoBox::Describe(Describer<AmmoBox>& d) {
  d.Field("ammoToAdd", &AmmoBox::ammoToAdd);
  d.ReadOnly("timesTaken", &AmmoBox::timesTaken);
  d.Validate([](const AmmoBox& b, LoadContext& ctx) {
    if (b.ammoToAdd < 1) ctx.Error("AmmoBox ammoToAdd must be 1 or more, got " + std::to_string(b.ammoToAdd));
  });
}

WF_REGISTER_COMPONENT(AmmoBox, WeaponPickup)

}  // namespace wf
