// WeaponHud: the HUD's weapon readout in the gameplay scene. After all updates it writes the held
// weapon's name and ammunition ("Assault Rifle", "24 / 90") and the chosen grenade type with what is
// left of it ("Frag Grenade x3") into its labels, from the player's inventory (PlayerWeapons). The
// HUD's clip and reserve sliders show the same ammunition as bars (GameplayUI).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Text;
class PlayerWeapons;

class WeaponHud : public Component {
 public:
  Ref<Text> weaponNameText;  // the held weapon's name (its model's name); empty hands show nothing
  Ref<Text> ammoText;        // clip / reserve; blank for weapons without ammunition
  Ref<Text> grenadeText;     // the chosen grenade type and its count

  void Start() override;
  void LateUpdate() override;

  static void Describe(Describer<WeaponHud>& d);

 private:
  Ref<PlayerWeapons> weapons_;
};

}  // namespace wf
