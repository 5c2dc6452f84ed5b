// WeaponHud: the HUD's weapon readout in the gameplay scene. After all updates it writes the held
// weapon's name ("Assault Rifle") and the chosen grenade type with what is left of it ("Frag Grenade
// x3") into its labels, from the player's inventory (PlayerWeapons). The HUD's clip and reserve
// sliders show the ammunition as bars (GameplayUI); clipText and reserveText put the numbers beside
// them, the one place the rounds are written. A clip at or under lowClipShare of its size turns the clip
// number red, an empty reserve the reserve number, and statusText says what to do about it: "RELOAD",
// "LOW AMMO", "NO AMMO", or "RELOADING" while the held weapon reloads.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Text;
class PlayerWeapons;

class WeaponHud : public Component {
 public:
  Ref<Text> weaponNameText;      // the held weapon's name (its model's name); empty hands show nothing
  Ref<Text> grenadeText;         // the chosen grenade type and its count
  Ref<Text> clipText;            // cartridges in the clip, beside the clip bar; blank without a gun
  Ref<Text> reserveText;         // spare cartridges, beside the reserve bar; blank without a gun
  Ref<Text> statusText;          // the reload or low-ammunition warning; blank when all is well
  Ref<SceneObject> statusPanel;  // shown only while there is a warning (its dark backing); may be absent
  float lowClipShare = 0.25f;    // share of the clip at or under which it warns, 0..1
  Color warningColor{1.0f, 0.22f, 0.16f, 1};  // the numbers' colour while they warn

  // The state statusText shows, for the HUD's readers.
  enum class Status { None, Reloading, Reload, LowAmmo, NoAmmo };
  Status status() const { return status_; }

  void Start() override;
  void LateUpdate() override;

  static void Describe(Describer<WeaponHud>& d);

 private:
  Ref<PlayerWeapons> weapons_;
  Color clipColor_{1, 1, 1, 1};  // the scene's colours, restored when the warning ends
  Color reserveColor_{1, 1, 1, 1};
  Status status_ = Status::None;
};

}  // namespace wf
