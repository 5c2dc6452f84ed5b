#include "platform/kit/ArmsPickup.h"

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

namespace {
void PlayAt(World& world, const std::shared_ptr<AudioClip>& clip, const Vec3& position) {
  if (!clip) return;
  SceneObject& sound = world.CreateObject("PickupSound");
  sound.transform().SetPosition(position);
  auto& source = sound.AddComponent<AudioSource>();
  source.PlayOneShot(clip);
  world.Destroy(sound, 2.0f);
}
}  // namespace

void ArmsPickup::Awake() {
  object().SetTag("Usable");
}

void ArmsPickup::PickUpItem(SceneObject& /*player*/) {
  WeaponHolder* holder = FindObjectOfType<WeaponHolder>();
  if (!holder) return;
  WeaponItem* item = holder->WeaponInSlot(weaponNumber);
  if (!item) return;
  if (item->isCarried) {
    // Already carried: the pick-up is ammunition for it, and stays when there is no room for any.
    if (item->reserveAmmo >= item->reserveAmmoMax) return;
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
    holder->UpdateTotalWeapons();
  }
  taken = true;
  PlayAt(world(), pickupSound, transform().position());
  if (removeOnUse) Destroy(object());
}

void ArmsPickup::PickUp() {
  if (PlayerInput* input = FindObjectOfType<PlayerInput>()) PickUpItem(input->object());
}

void ArmsPickup::Describe(Describer<ArmsPickup>& d) {
  d.Field("weaponNumber", &ArmsPickup::weaponNumber);
  d.Field("reserveAmmoGiven", &ArmsPickup::reserveAmmoGiven);
  d.Field("removeOnUse", &ArmsPickup::removeOnUse);
  d.Field("pickupSound", &ArmsPickup::pickupSound);
  d.ReadOnly("taken", &ArmsPickup::taken);
  d.Operation("PickUp", &ArmsPickup::PickUp);
  d.Validate([](const ArmsPickup& p, LoadContext& ctx) {
    if (p.weaponNumber < 1)
      ctx.Error("ArmsPickup weaponNumber must be a weapon slot, 1 or more (slot 0 is empty hands), got " +
                std::to_string(p.weaponNumber));
    if (p.reserveAmmoGiven < -1)
      ctx.Error("ArmsPickup reserveAmmoGiven must be -1 (keep) or 0 and more, got " +
                std::to_string(p.reserveAmmoGiven));
  });
}

WF_REGISTER_COMPONENT(ArmsPickup, Component)

}  // namespace wf
