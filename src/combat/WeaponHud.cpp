#include "combat/WeaponHud.h"

#include <string>

#include "combat/PlayerWeapons.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/kit/WeaponItem.h"
#include "platform/ui/Text.h"

namespace wf {

void WeaponHud::Start() {
  weapons_ = FindObjectOfType<PlayerWeapons>();
}

void WeaponHud::LateUpdate() {
  PlayerWeapons* weapons = weapons_.Get();
  if (!weapons) return;
  // Only the held weapon's model is active; a switch under way shows the one still in hand.
  WeaponItem* held = weapons->CurrentWeaponItem.Get();
  bool armed = held && held->slotIndex != 0;
  if (Text* name = weaponNameText.Get()) name->text = armed ? held->object().name() : std::string();
  if (Text* ammo = ammoText.Get()) {
    if (!armed || held->isMelee)
      ammo->text.clear();
    else if (held->isGrenade)
      ammo->text = std::to_string(held->reserveAmmo);
    else
      ammo->text = std::to_string(held->clipAmmo) + " / " + std::to_string(held->reserveAmmo);
  }
  if (Text* grenade = grenadeText.Get()) {
    WeaponItem* chosen = weapons->WeaponInSlot(weapons->grenadeWeapon);
    grenade->text = chosen && chosen->isCarried
                        ? chosen->object().name() + " x" + std::to_string(chosen->reserveAmmo)
                        : std::string();
  }
}

void WeaponHud::Describe(Describer<WeaponHud>& d) {
  d.Field("weaponNameText", &WeaponHud::weaponNameText);
  d.Field("ammoText", &WeaponHud::ammoText);
  d.Field("grenadeText", &WeaponHud::grenadeText);
}

WF_REGISTER_COMPONENT(WeaponHud, Component)

}  // namespace wf
