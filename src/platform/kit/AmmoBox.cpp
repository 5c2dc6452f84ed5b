#include "platform/kit/AmmoBox.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/WeaponHolder.h"
#include "platform/kit/WeaponItem.h"

namespace wf {

void AmmoBox::Awake() {
  object().SetTag("Usable");
}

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
  if (pickupSound) {
    SceneObject& sound = world().CreateObject("PickupSound");
    sound.transform().SetPosition(transform().position());
    sound.AddComponent<AudioSource>().PlayOneShot(pickupSound);
    world().Destroy(sound, 2.0f);
  }
  if (removeOnUse) Destroy(object());
}

void AmmoBox::PickUp() {
  if (PlayerInput* input = FindObjectOfType<PlayerInput>()) PickUpItem(input->object());
}

void AmmoBox::Describe(Describer<AmmoBox>& d) {
  d.Field("weaponNumber", &AmmoBox::weaponNumber);
  d.Field("ammoToAdd", &AmmoBox::ammoToAdd);
  d.Field("removeOnUse", &AmmoBox::removeOnUse);
  d.Field("pickupSound", &AmmoBox::pickupSound);
  d.ReadOnly("timesTaken", &AmmoBox::timesTaken);
  d.Operation("PickUp", &AmmoBox::PickUp);
  d.Validate([](const AmmoBox& b, LoadContext& ctx) {
    if (b.weaponNumber < 1)
      ctx.Error("AmmoBox weaponNumber must be a weapon slot, 1 or more (slot 0 is empty hands), got " +
                std::to_string(b.weaponNumber));
    if (b.ammoToAdd < 1) ctx.Error("AmmoBox ammoToAdd must be 1 or more, got " + std::to_string(b.ammoToAdd));
  });
}

WF_REGISTER_COMPONENT(AmmoBox, Component)

}  // namespace wf
