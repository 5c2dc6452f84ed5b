/*
 * Shows and sells weapons with the preference store as the source of truth: ownership, selection
 * and balance are read from it and written to it. Start fills weaponsList and finds the store,
 * which the rest depends on. Browsing and buying change the index or the keys and then call
 * DisplayWeapon, where the model, the buttons and the stored selection are brought into line.
 */
#include "menus/WeaponSelectionUIBehaviour.h"

#include <string>

#include "app/PreferenceManager.h"
#include "menus/MainMenuUI.h"
#include "menus/WeaponDetails.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace wf {

void WeaponSelectionUIBehaviour::Start() {
  // Must come first, because OwnershipKey, Owned and DisplayWeapon all go through it.
  preferenceManager = FindObjectOfType<PreferenceManager>();
  Transform& parent = weaponsParentObject->transform();
  // A child's position becomes its shop index and so part of its ownership key: reordering the
  // children would pass a player's saved ownership to other weapons.
  for (int i = 0; i < parent.childCount(); ++i) {
    SceneObject& model = parent.GetChild(i)->object();
    weaponsList.emplace_back(model);
    // The first weapon is the one every player has, so its key is written at every start.
    if (i == 0) preferenceManager->SetPref(OwnershipKey(0), 1);
    // Read after the write above, so the first weapon counts as owned even on a first run.
    model.GetComponent<WeaponDetails>()->owned = Owned(i);
  }
  DisplayWeapon(currentIndex);
}

void WeaponSelectionUIBehaviour::DisplayWeapon() {
  if (!weaponsList.empty()) DisplayWeapon(currentIndex);
}

// Hides every model before showing one, so the previous weapon never stays up beside it. The index
// must lie within the list, or at() throws. It does not change currentIndex, so callers set that
// first.
void WeaponSelectionUIBehaviour::DisplayWeapon(int _index) {
  HideAll();
  weaponsList.at(_index)->SetActive(true);
  Debug::Log("wapon");
  const int count = static_cast<int>(weaponsList.size());
  // With three weapons, index 0 hides the previous button and index 2 hides the next one; with a
  // single weapon both are hidden.
  previousButtonObject->SetActive(_index >= 1);
  nextButtonObject->SetActive(_index < count - 1);
  // The stored selection is one more than the index: index 2 is stored as 3, and MainMenuUI takes
  // the 1 off again when it opens the panel. A weapon not owned leaves the selection alone, so the
  // last owned weapon shown stays selected.
  if (Owned(_index)) {
    // Showing an owned weapon selects it; there is no separate confirmation.
    preferenceManager->SetPref(preferenceManager->selectedWeaponString, _index + 1);
    weaponBuyButton->object().SetActive(false);
    selectButton->object().SetActive(true);
  } else {
    weaponBuyButton->object().SetActive(true);
    selectButton->object().SetActive(false);
    weaponPriceText->text = std::to_string(weaponsList[_index]->GetComponent<WeaponDetails>()->price);
  }
}

// The browse buttons are hidden at the ends, but a key press or a scripted call can still arrive
// there: past an end there is nothing to show, so the index stays.
void WeaponSelectionUIBehaviour::ShowPreviousWeapon() {
  if (currentIndex <= 0) return;
  --currentIndex;
  DisplayWeapon(currentIndex);
}

void WeaponSelectionUIBehaviour::ShowNextWeapon() {
  // The cast keeps the comparison signed. With an empty list 0 + 1 >= 0 holds, so a call before
  // the start returns here.
  if (currentIndex + 1 >= static_cast<int>(weaponsList.size())) return;
  ++currentIndex;
  DisplayWeapon(currentIndex);
}

// Does nothing before the start, which lets MainMenuUI::GotoHome call it while the list is still
// empty.
void WeaponSelectionUIBehaviour::HideAll() {
  for (Ref<SceneObject>& model : weaponsList)
    if (model) model->SetActive(false);
}

// Expects a filled list and a weapon not yet owned, the case in which DisplayWeapon shows the buy
// button.
void WeaponSelectionUIBehaviour::BuyWeapon() {
  WeaponDetails& details = *weaponsList.at(currentIndex)->GetComponent<WeaponDetails>();
  const int balance = preferenceManager->GetPref(preferenceManager->coinsString);
  // A balance equal to the price is enough.
  if (balance < details.price) {
    Debug::Log("Not Enough Money!");
    return;
  }
  // The key is written before DisplayWeapon runs, since that rereads ownership. With 500 coins and
  // a price of 300, AddCoins then gets 500 and -300, which leaves 200.
  preferenceManager->SetPref(OwnershipKey(currentIndex), 1);
  preferenceManager->SetPref(preferenceManager->coinsString,
                             PreferenceManager::AddCoins(balance, -details.price));
  // Now finds the weapon owned, so it swaps the buy button for the select button and also makes
  // the new weapon the selected one.
  DisplayWeapon();
  details.owned = Owned(currentIndex);
  // The balance label belongs to the menu, so it has to be told; a scene without a menu skips
  // this.
  if (MainMenuUI* menu = FindObjectOfType<MainMenuUI>()) menu->UpdateCoinsUI();
}

// Uses the index counted from 0, unlike the stored selection: index 2 gives the prefix followed by
// "2".
std::string WeaponSelectionUIBehaviour::OwnershipKey(int _index) const {
  return preferenceManager->weaponPrefString + std::to_string(_index);
}

bool WeaponSelectionUIBehaviour::Owned(int _index) const {
  return preferenceManager->GetPref(OwnershipKey(_index)) == 1;
}

void WeaponSelectionUIBehaviour::Describe(Describer<WeaponSelectionUIBehaviour>& d) {
  d.Field("weaponsParentObject", &WeaponSelectionUIBehaviour::weaponsParentObject);
  d.Field("currentIndex", &WeaponSelectionUIBehaviour::currentIndex);
  d.Field("previousButtonObject", &WeaponSelectionUIBehaviour::previousButtonObject);
  d.Field("nextButtonObject", &WeaponSelectionUIBehaviour::nextButtonObject);
  d.Field("selectButton", &WeaponSelectionUIBehaviour::selectButton);
  d.Field("weaponBuyButton", &WeaponSelectionUIBehaviour::weaponBuyButton);
  d.Field("weaponPriceText", &WeaponSelectionUIBehaviour::weaponPriceText);
  // DisplayWeapon has two overloads, so the cast is needed to pick the public one without a
  // parameter.
  d.Operation("DisplayWeapon", static_cast<void (WeaponSelectionUIBehaviour::*)()>(
                                   &WeaponSelectionUIBehaviour::DisplayWeapon));
  d.Operation("ShowPreviousWeapon", &WeaponSelectionUIBehaviour::ShowPreviousWeapon);
  d.Operation("ShowNextWeapon", &WeaponSelectionUIBehaviour::ShowNextWeapon);
  d.Operation("HideAll", &WeaponSelectionUIBehaviour::HideAll);
  d.Operation("BuyWeapon", &WeaponSelectionUIBehaviour::BuyWeapon);
  // Every widget is used without a check, and the shop needs a weapon with its record to show.
  d.Validate([](const WeaponSelectionUIBehaviour& shop, LoadContext& ctx) {
    const std::pair<const char*, bool> required[] = {
        {"weaponsParentObject", static_cast<bool>(shop.weaponsParentObject)},
        {"previousButtonObject", static_cast<bool>(shop.previousButtonObject)},
        {"nextButtonObject", static_cast<bool>(shop.nextButtonObject)},
        {"selectButton", static_cast<bool>(shop.selectButton)},
        {"weaponBuyButton", static_cast<bool>(shop.weaponBuyButton)},
        {"weaponPriceText", static_cast<bool>(shop.weaponPriceText)},
    };
    for (const auto& [field, set] : required)
      if (!set) {
        auto at = ctx.At(field);
        ctx.Error(std::string(field) + ": expected a reference to an object of the scene");
      }
    // The checks below go through this reference, and its absence has already been reported above.
    if (!shop.weaponsParentObject) return;
    const Transform& parent = shop.weaponsParentObject->transform();
    auto at = ctx.At("weaponsParentObject");
    if (parent.childCount() == 0) ctx.Error("expected at least one weapon model as a child");
    for (int i = 0; i < parent.childCount(); ++i) {
      const SceneObject& model = parent.GetChild(i)->object();
      // Start and DisplayWeapon use each model's record without a check, so a missing one has to
      // be caught at load.
      if (!model.GetComponent<WeaponDetails>())
        ctx.Error("the weapon model '" + model.Path() + "' needs a WeaponDetails");
      // Until the shop first starts nothing hides them, and every panel would show them all.
      if (model.activeSelf()) ctx.Error("the weapon model '" + model.Path() + "' must start inactive");
    }
    // With four models the valid indices are 0 to 3; DisplayWeapon would throw on another one.
    if (shop.currentIndex < 0 || shop.currentIndex >= parent.childCount()) {
      auto atIndex = ctx.At("currentIndex");
      ctx.Error("currentIndex: expected a shop index from 0 to " + std::to_string(parent.childCount() - 1));
    }
  });
}

WF_REGISTER_COMPONENT(WeaponSelectionUIBehaviour, Component)

}  // namespace wf
