/*
 * Polls the player's inventory once per frame and rewrites every label from scratch, so nothing
 * has to notify it when ammunition or the held weapon changes. Start finds the inventory and saves
 * the labels' normal colours. LateUpdate then derives armed, gun and lowClip in turn, and the
 * status, texts and colours follow from those. Each label is optional, and without an inventory
 * the readout is left untouched.
 */
#include "combat/WeaponHud.h"

#include <string>

#include "combat/PlayerWeapons.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/kit/WeaponItem.h"
#include "platform/ui/Text.h"

namespace wf {

namespace {

// The order of the tests decides which warning wins: a reload under way hides the rest, and both
// counts at zero are caught before the low-clip tests. A low clip with 10 in reserve gives Reload;
// a full clip with an empty reserve gives LowAmmo.
WeaponHud::Status StatusOf(const WeaponItem& gun, bool lowClip) {
  if (gun.reloading) return WeaponHud::Status::Reloading;
  if (gun.clipAmmo <= 0 && gun.reserveAmmo <= 0) return WeaponHud::Status::NoAmmo;
  if (lowClip && gun.reserveAmmo > 0) return WeaponHud::Status::Reload;
  if (lowClip || gun.reserveAmmo <= 0) return WeaponHud::Status::LowAmmo;
  return WeaponHud::Status::None;
}

const char* TextOf(WeaponHud::Status status) {
  switch (status) {
    case WeaponHud::Status::Reloading:
      return "RELOADING";
    case WeaponHud::Status::Reload:
      return "RELOAD";
    case WeaponHud::Status::LowAmmo:
      return "LOW AMMO";
    case WeaponHud::Status::NoAmmo:
      return "NO AMMO";
    case WeaponHud::Status::None:
      break;
  }
  return "";
}

}  // namespace

void WeaponHud::Start() {
  weapons_ = FindObjectOfType<PlayerWeapons>();
  // Must be read before LateUpdate first tints the labels, or the warning colour would be saved as
  // the normal one.
  if (Text* clip = clipText.Get()) clipColor_ = clip->color;
  if (Text* reserve = reserveText.Get()) reserveColor_ = reserve->color;
}

void WeaponHud::LateUpdate() {
  PlayerWeapons* weapons = weapons_.Get();
  if (!weapons) return;
  // Only the held weapon's model is active; a switch under way shows the one still in hand.
  WeaponItem* held = weapons->CurrentWeaponItem.Get();
  // False for a null held item too, so gun is false as well and guards each later use of held.
  bool armed = held && held->slotIndex != 0;
  if (Text* name = weaponNameText.Get()) name->text = armed ? held->object().name() : std::string();

  // Numbers and warnings only for guns: melee weapons and grenades have no clip to watch.
  const bool gun = armed && !held->isMelee && !held->isGrenade;
  // With a clip size of 30 and a share of 0.25 the limit is 7.5: 7 rounds warn, 8 do not.
  const bool lowClip = gun && held->clipAmmo <= held->clipSize * lowClipShare;
  status_ = gun ? StatusOf(*held, lowClip) : Status::None;
  if (Text* clip = clipText.Get()) {
    clip->text = gun ? std::to_string(held->clipAmmo) : std::string();
    clip->color = lowClip ? warningColor : clipColor_;
  }
  if (Text* reserve = reserveText.Get()) {
    reserve->text = gun ? std::to_string(held->reserveAmmo) : std::string();
    reserve->color = gun && held->reserveAmmo <= 0 ? warningColor : reserveColor_;
  }
  if (Text* statusLabel = statusText.Get()) statusLabel->text = TextOf(status_);
  if (SceneObject* panel = statusPanel.Get())
    if (panel->activeSelf() != (status_ != Status::None)) panel->SetActive(status_ != Status::None);

  if (Text* grenade = grenadeText.Get()) {
    // Read by slot, not from the held item, so the count shows while a gun is in hand. A carried
    // type with none left reads "x0".
    WeaponItem* chosen = weapons->WeaponInSlot(weapons->grenadeWeapon);
    grenade->text = chosen && chosen->isCarried
                        ? chosen->object().name() + " x" + std::to_string(chosen->reserveAmmo)
                        : std::string();
  }
}

void WeaponHud::Describe(Describer<WeaponHud>& d) {
  d.Field("weaponNameText", &WeaponHud::weaponNameText);
  d.Field("grenadeText", &WeaponHud::grenadeText);
  d.Field("clipText", &WeaponHud::clipText);
  d.Field("reserveText", &WeaponHud::reserveText);
  d.Field("statusText", &WeaponHud::statusText);
  d.Field("statusPanel", &WeaponHud::statusPanel);
  d.Field("lowClipShare", &WeaponHud::lowClipShare);
  d.Field("warningColor", &WeaponHud::warningColor);
  // The negated range test also rejects NaN, which fails both comparisons.
  d.Validate([](const WeaponHud& h, LoadContext& ctx) {
    if (!(h.lowClipShare >= 0 && h.lowClipShare <= 1)) ctx.Error("lowClipShare must be 0..1");
  });
}

WF_REGISTER_COMPONENT(WeaponHud, Component)

}  // namespace wf
