/*
 * Turns a touched weapon pick-up into a change of the inventory. The item in the holder's slot
 * decides the path: a carried one gains reserve ammunition, a new one is given room, marked
 * carried and selected. Each refusal returns before anything changes, so taken and FinishPickUp
 * are reached only after a real transfer.
 */
#include "platform/kit/ArmsPickup.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/WeaponHolder.h"
#include "platform/kit/WeaponItem.h"

namespace wf {

void ArmsPickup::PickUpItem(SceneObject& /*player*/) {
  WeaponHolder* holder = FindObjectOfType<WeaponHolder>();
  if (!holder) return;
  WeaponItem* item = holder->WeaponInSlot(weaponNumber);
  if (!item) return;
  if (item->isCarried) {
    // Already carried: the pick-up is ammunition for it, and stays when there is no room for any.
    if (item->reserveAmmo >= item->reserveAmmoMax) return;
    // With -1 a whole maximum is added and the next line cuts it back: 30 of 90 becomes 120, then
    // 90. With 40 given it becomes 70.
    int added = reserveAmmoGiven >= 0 ? reserveAmmoGiven : item->reserveAmmoMax;
    item->reserveAmmo = std::min(item->reserveAmmo + added, item->reserveAmmoMax);
  } else {
    if (holder->TotalWeapons() == holder->MaxWeapons() && item->countsTowardTotal) {
      // Full hands: drop the held weapon if it may be dropped, else let the first counted one go.
      int active = holder->ActiveWeaponSlot();
      WeaponItem* held = holder->WeaponInSlot(active);
      if (active != 0 && held && held->isCarried && held->countsTowardTotal && held->canBeDropped) {
        holder->DropWeapon(active);
      } else {
        for (int slot = 1; slot < holder->WeaponSlotCount(); ++slot) {
          WeaponItem* other = holder->WeaponInSlot(slot);
          // This weapon gives up its place by losing its carried flag alone; DropWeapon is not
          // called for it.
          if (other && other != item && other->isCarried && other->countsTowardTotal) {
            other->isCarried = false;
            break;
          }
        }
      }
    }
    if (reserveAmmoGiven >= 0) item->reserveAmmo = std::clamp(reserveAmmoGiven, 0, item->reserveAmmoMax);
    item->isCarried = true;
    holder->StartSelectWeapon(item->slotIndex, false, false);
    // Recounted last, once both the displaced and the new weapon have their final carried flags.
    holder->UpdateTotalWeapons();
  }
  taken = true;
  FinishPickUp();
}

void ArmsPickup::Describe(Describer<ArmsPickup>& d) {
  d.Field("reserveAmmoGiven", &ArmsPickup::reserveAmmoGiven);
  d.ReadOnly("taken", &ArmsPickup::taken);
  d.Validate([](const ArmsPickup& p, LoadContext& ctx) {
    if (p.reserveAmmoGiven < -1)
      ctx.Error("ArmsPickup reserveAmmoGiven must be -1 (keep) or 0 and more, got " +
                std::to_string(p.reserveAmmoGiven));
  });
}

WF_REGISTER_COMPONENT(ArmsPickup, WeaponPickup)

}  // namespace wf
