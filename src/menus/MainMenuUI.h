// MainMenuUI: the controller of the main menu scene (one per scene). It switches among the home panel,
// the mode selection and the weapon selection (whose shop is WeaponSelectionUIBehaviour), plays the
// entry animation of the panel it opens, shows the coin balance, stores the chosen mode and asks for a
// rewarded video on the coins-for-an-ad button. The ads credit a watched video through AdCashReceiver,
// which it registers while it is the live Instance; the first-run coin grant redraws it as the scene's
// CoinsDisplay.
#pragma once

#include "ads/AdCashReceiver.h"
#include "app/CoinsDisplay.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Animator;
class PreferenceManager;
class SceneObject;
class Text;
class WeaponSelectionUIBehaviour;

enum class PanelInfo : int { Home = 0, ModeSelection = 1, WeaponSelection = 2 };

class MainMenuUI : public CoinsDisplay, public AdCashReceiver {
 public:
  PanelInfo currentUIPanelInfo = PanelInfo::Home;  // the panel opened last; nothing reads it
  Ref<SceneObject> mainScreenUI;
  Ref<SceneObject> weaponSelectionUI;  // carries the shop (WeaponSelectionUIBehaviour)
  Ref<SceneObject> modeSelectionUI;
  Ref<Text> coinsText;

  // The live main menu: set by the first one to start, absent once it is destroyed.
  static Ref<MainMenuUI> Instance;

  void Start() override;

  // Panel switches; each sets all three panels' active flags, so two panels never show together.
  void GotoHome();
  void GotoWeaponSelection();
  void GotoModeSelection();
  // Stores `_index` under "Mode" (0 Easy, 1 Medium, 2 Hard); what starts play is bound in the scene.
  void SelectMode(int _index);
  void UpdateCoinsUI() override;
  // Adds `amount` coins (no bound, no sign check) and shows the new balance.
  void AdCash(int amount) override;
  // Asks for a rewarded video; the coins come later, when the ad network reports the reward.
  void RewardAd();

  static void Describe(Describer<MainMenuUI>& d);

 private:
  PreferenceManager& Prefs();
  WeaponSelectionUIBehaviour& Shop() const;
  void PlayEntry(const char* _state);

  Ref<Animator> animator;
  Ref<PreferenceManager> preferenceManager;
};

}  // namespace wf
