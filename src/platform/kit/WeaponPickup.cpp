/*
 * Tags a pick-up as usable, hands it to the player's object on request, and ends a successful take
 * with a sound and removal.
 */
#include "platform/kit/WeaponPickup.h"

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerInput.h"

namespace wf {

void WeaponPickup::Awake() {
  // A derived class that overrides Awake must call this one, or this tag is not set.
  object().SetTag("Usable");
}

void WeaponPickup::PickUp() {
  // Does nothing in a scene without a PlayerInput.
  if (PlayerInput* input = FindObjectOfType<PlayerInput>()) PickUpItem(input->object());
}

void WeaponPickup::FinishPickUp() {
  ClipAtPoint sound;
  sound.objectName = "PickupSound";
  sound.lifetime = 2.0f;
  // Played at a point rather than from this object, which may be destroyed on the next line.
  AudioSource::PlayClipAtPoint(world(), pickupSound, transform().position(), sound);
  if (removeOnUse) Destroy(object());
}

void WeaponPickup::Describe(Describer<WeaponPickup>& d) {
  d.Field("weaponNumber", &WeaponPickup::weaponNumber);
  d.Field("removeOnUse", &WeaponPickup::removeOnUse);
  d.Field("pickupSound", &WeaponPickup::pickupSound);
  d.Operation("PickUp", &WeaponPickup::PickUp);
  d.Validate([](const WeaponPickup& p, LoadContext& ctx) {
    if (p.weaponNumber < 1)
      ctx.Error(p.Type()->name +
                " weaponNumber must be a weapon slot, 1 or more (slot 0 is empty hands), got " +
                std::to_string(p.weaponNumber));
  });
}

WF_REGISTER_COMPONENT(WeaponPickup, Component)

}  // namespace wf
