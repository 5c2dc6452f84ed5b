// WeaponSelectionUIBehaviour: the main menu's weapon shop, on the weapon panel. It shows one weapon
// model at a time (the children of weaponsParentObject, in shop order, each with a WeaponDetails),
// browses with the previous and next buttons, shows the price of a weapon not owned and buys it, and
// makes every owned weapon it shows the selected one ("SelectedWeaponIndex" = shop index + 1).
// MainMenuUI sets currentIndex and calls DisplayWeapon when the panel opens, HideAll when it closes.
//
// It starts only when the panel is first shown, so the list is empty until then: the menu's first
// DisplayWeapon does nothing and the start shows the weapon instead.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Button;
class PreferenceManager;
class SceneObject;
class Text;

class WeaponSelectionUIBehaviour : public Component {
 public:
  Ref<SceneObject> weaponsParentObject;       // its children are the weapon models, in shop order
  std::vector<Ref<SceneObject>> weaponsList;  // filled at start
  int currentIndex = 0;                       // shop index of the weapon shown
  Ref<SceneObject> previousButtonObject;
  Ref<SceneObject> nextButtonObject;
  Ref<Button> selectButton;     // shown for an owned weapon
  Ref<Button> weaponBuyButton;  // shown for a weapon not owned; bound to BuyWeapon
  Ref<Text> weaponPriceText;

  void Start() override;

  // Shows the weapon at currentIndex; does nothing before the list is filled.
  void DisplayWeapon();
  // The browse buttons are hidden at the ends of the list, so these do not check bounds.
  void ShowPreviousWeapon();
  void ShowNextWeapon();
  void HideAll();
  // Buys the weapon shown when the balance covers its price; "Not Enough Money!" otherwise.
  void BuyWeapon();

  static void Describe(Describer<WeaponSelectionUIBehaviour>& d);

 private:
  void DisplayWeapon(int _index);
  std::string OwnershipKey(int _index) const;
  bool Owned(int _index) const;

  Ref<PreferenceManager> preferenceManager;
};

}  // namespace wf
