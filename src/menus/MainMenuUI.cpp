#include "menus/MainMenuUI.h"

#include <algorithm>
#include <string>

#include "ads/AddsCalling.h"
#include "app/PreferenceManager.h"
#include "menus/WeaponSelectionUIBehaviour.h"
#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Text.h"

namespace wf {

Ref<MainMenuUI> MainMenuUI::Instance;

void MainMenuUI::Start() {
  // A live menu is never replaced; a destroyed one reads as absent, so the next menu takes over.
  if (!Instance) {
    Instance = this;
    AdCashReceiver::SetInstance(*this);
  }
  Prefs();
  animator = GetComponent<Animator>();
  GotoHome();
  UpdateCoinsUI();
}

void MainMenuUI::GotoHome() {
  currentUIPanelInfo = PanelInfo::Home;
  Shop().HideAll();
  weaponSelectionUI->SetActive(false);
  modeSelectionUI->SetActive(false);
  mainScreenUI->SetActive(true);
}

void MainMenuUI::GotoWeaponSelection() {
  currentUIPanelInfo = PanelInfo::WeaponSelection;
  weaponSelectionUI->SetActive(true);
  modeSelectionUI->SetActive(false);
  mainScreenUI->SetActive(false);
  WeaponSelectionUIBehaviour& shop = Shop();
  shop.currentIndex = std::max(Prefs().GetPref(Prefs().selectedWeaponString) - 1, 0);
  // The first time the panel opens the shop has not started and its list is empty, so this shows
  // nothing; the shop's start shows currentIndex itself.
  shop.DisplayWeapon();
  PlayEntry("WeaponSelectionIn");
}

void MainMenuUI::GotoModeSelection() {
  currentUIPanelInfo = PanelInfo::ModeSelection;
  mainScreenUI->SetActive(false);
  Shop().HideAll();
  weaponSelectionUI->SetActive(false);
  modeSelectionUI->SetActive(true);
  PlayEntry("ModeSelectionIn");
}

void MainMenuUI::SelectMode(int _index) {
  Prefs().SetPref(Prefs().modePrefString, _index);
}

void MainMenuUI::UpdateCoinsUI() {
  coinsText->text = std::to_string(Prefs().GetPref(Prefs().coinsString));
}

void MainMenuUI::AdCash(int amount) {
  // The literal key, not the preference component's field: the reward always lands on the balance.
  Preferences& store = world().GetSystem<Preferences>();
  store.SetInt("TotalCoins", PreferenceManager::AddCoins(store.GetInt("TotalCoins"), amount));
  UpdateCoinsUI();
}

void MainMenuUI::RewardAd() {
  Debug::Log("Reward Ad");
  try {
    AddsCalling::ShowReward();
  } catch (...) {
    Debug::Log("Ads Error");
  }
}

// The preference component's start may redraw the coins before this menu has started.
PreferenceManager& MainMenuUI::Prefs() {
  if (!preferenceManager) preferenceManager = FindObjectOfType<PreferenceManager>();
  return *preferenceManager;
}

WeaponSelectionUIBehaviour& MainMenuUI::Shop() const {
  return *weaponSelectionUI->GetComponent<WeaponSelectionUIBehaviour>();
}

void MainMenuUI::PlayEntry(const char* _state) {
  animator->Play(_state);
}

void MainMenuUI::Describe(Describer<MainMenuUI>& d) {
  d.Field("currentUIPanelInfo", &MainMenuUI::currentUIPanelInfo);
  d.Field("mainScreenUI", &MainMenuUI::mainScreenUI);
  d.Field("weaponSelectionUI", &MainMenuUI::weaponSelectionUI);
  d.Field("modeSelectionUI", &MainMenuUI::modeSelectionUI);
  d.Field("coinsText", &MainMenuUI::coinsText);
  d.Operation("GotoHome", &MainMenuUI::GotoHome);
  d.Operation("GotoWeaponSelection", &MainMenuUI::GotoWeaponSelection);
  d.Operation("GotoModeSelection", &MainMenuUI::GotoModeSelection);
  d.Operation("SelectMode", &MainMenuUI::SelectMode);
  d.Operation("UpdateCoinsUI", &MainMenuUI::UpdateCoinsUI);
  d.Operation("AdCash", &MainMenuUI::AdCash);
  d.Operation("RewardAd", &MainMenuUI::RewardAd);
  // The panels, the label, the shop and the entry animations are used without a check.
  d.Validate([](const MainMenuUI& menu, LoadContext& ctx) {
    const std::pair<const char*, bool> required[] = {
        {"mainScreenUI", static_cast<bool>(menu.mainScreenUI)},
        {"weaponSelectionUI", static_cast<bool>(menu.weaponSelectionUI)},
        {"modeSelectionUI", static_cast<bool>(menu.modeSelectionUI)},
        {"coinsText", static_cast<bool>(menu.coinsText)},
    };
    for (const auto& [field, set] : required)
      if (!set) {
        auto at = ctx.At(field);
        ctx.Error(std::string(field) + ": expected a reference to an object of the scene");
      }
    if (menu.weaponSelectionUI && !menu.weaponSelectionUI->GetComponent<WeaponSelectionUIBehaviour>()) {
      auto at = ctx.At("weaponSelectionUI");
      ctx.Error("the weapon panel '" + menu.weaponSelectionUI->Path() +
                "' needs a WeaponSelectionUIBehaviour");
    }
    const SceneObject& self = menu.object();
    if (!self.GetComponent<Animator>())
      ctx.Error("MainMenuUI needs an Animator on '" + self.Path() +
                "' with the states \"WeaponSelectionIn\" and \"ModeSelectionIn\"");
  });
}

WF_REGISTER_ENUM(PanelInfo, {{"Home", 0}, {"ModeSelection", 1}, {"WeaponSelection", 2}})
WF_REGISTER_COMPONENT(MainMenuUI, Component)

}  // namespace wf
