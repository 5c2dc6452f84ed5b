/*
 * Looks up the scene's WeaponHolder at the moment of the call and passes the request on, at start
 * or through the registered operation.
 */
#include "platform/kit/KitMenu.h"

#include "platform/core/TypeRegistry.h"
#include "platform/kit/WeaponHolder.h"

namespace wf {

bool KitMenu::GiveAllWeaponsAndAmmo() {
  WeaponHolder* holder = FindObjectOfType<WeaponHolder>();
  if (!holder) return false;
  holder->GiveAllWeaponsAndAmmo();
  return true;
}

void KitMenu::Start() {
  // The result is dropped: without a holder the scene simply starts with nothing given.
  if (giveAllOnStart) GiveAllWeaponsAndAmmo();
}

void KitMenu::Describe(Describer<KitMenu>& d) {
  d.Field("giveAllOnStart", &KitMenu::giveAllOnStart);
  d.Operation("GiveAllWeaponsAndAmmo", &KitMenu::GiveAllWeaponsAndAmmo);
}

WF_REGISTER_COMPONENT(KitMenu, Component)

}  // namespace wf
