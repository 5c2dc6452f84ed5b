#include "level/GameplayUI.h"

#include <string>

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/WeaponItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace wf {

namespace {
constexpr float kPanelDelay = 2.0f;     // game seconds from a trigger to its panel
constexpr float kClawHideAlpha = 0.1f;  // the fade hides the overlay at or below this alpha
}  // namespace

void GameplayUI::Start() {
  TriggerPickupButton(false);
  clawDamageScreen->object().SetActive(false);
  pauseMenu->SetActive(false);
  gameoverMenu->SetActive(false);
  levelupMenu->SetActive(false);
}

void GameplayUI::Update() {
  if (!bulletsLeftSlider || !currentClipSlider) return;
  // Weapon switching keeps only the held weapon's model active, so the first active one is held.
  WeaponItem* weapon = FindObjectOfType<WeaponItem>();
  if (!weapon) return;  // nothing held: the sliders keep their last values
  bulletsLeftSlider->SetMaxValue(static_cast<float>(weapon->reserveAmmoMax));
  bulletsLeftSlider->SetValue(static_cast<float>(weapon->reserveAmmo));
  currentClipSlider->SetMaxValue(static_cast<float>(weapon->clipSize));
  currentClipSlider->SetValue(static_cast<float>(weapon->clipAmmo));
}

void GameplayUI::UpdatePlayerHealthBar(float _value) {
  playerHealthBar->SetFillAmount(_value);
}

void GameplayUI::UpdateGorillaHealthBar(float _value) {
  // The boss writes it from its own start on; a bar that is gone is skipped.
  if (Image* bar = gorillaHealthBar.Get()) bar->SetFillAmount(_value);
}

void GameplayUI::TriggerPickupButton(bool _enable) {
  if (_enable != pickupButtonObj->activeInHierarchy()) pickupButtonObj->SetActive(_enable);
}

void GameplayUI::ShowClawDamageScreen() {
  clawDamageScreen->object().SetActive(true);
  clawDamageScreen->color.a = 1;
  // A fade already running goes on with its own alpha; both write the overlay until each ends.
  StartRoutine(ClawFade(), "ClawFade");
}

void GameplayUI::TriggerPauseMenu(bool _enable) {
  // The pause panel is never drawn over the end of a run.
  if (_enable && EndPanelShown()) return;
  pauseMenu->SetActive(_enable);
}

bool GameplayUI::EndPanelShown() const {
  return (gameoverMenu && gameoverMenu->activeSelf()) || (levelupMenu && levelupMenu->activeSelf());
}

void GameplayUI::ShowEndPanel(SceneObject* panel) {
  // The first end of the run stays: a death after the win (or a win after the death) shows nothing
  // over it.
  if (!panel || EndPanelShown()) return;
  panel->SetActive(true);
  // The run is over: the pause would only stop the panel's buttons (their loads wait for time to run).
  if (PlayerAvatar* avatar = FindObjectOfType<PlayerAvatar>()) avatar->pauseAllowed = false;
}

void GameplayUI::TriggerGameOverMenu(bool) {
  StartRoutine(ShowGameOverLater(), "GameOver");
}

void GameplayUI::TriggerGameWinMenu() {
  StartRoutine(ShowGameWinLater(), "GameWin");
}

void GameplayUI::UpdateGameWinInfo(int _mode, int _animalsKilled, int _gorillasKilled, int _reward) {
  // Any mode other than 0 or 1 plays as Hard, so it is named Hard too.
  modeText->text = _mode == 0 ? "Easy" : _mode == 1 ? "Medium" : "Hard";
  animalKillsText->text = std::to_string(_animalsKilled);
  gorillaKillsText->text = std::to_string(_gorillasKilled);
  rewardText->text = std::to_string(_reward);
}

Routine GameplayUI::ClawFade() {
  const Color kept = clawDamageScreen ? clawDamageScreen->color : Color{};
  float alpha = 1;
  while (alpha > kClawHideAlpha) {
    // Game time: a paused game (time scale 0) holds the overlay where it is.
    alpha -= world().time().deltaTime;
    if (Image* overlay = clawDamageScreen.Get()) overlay->color = Color{kept.r, kept.g, kept.b, alpha};
    co_await NextFrame{};
  }
  if (Image* overlay = clawDamageScreen.Get()) overlay->object().SetActive(false);
}

Routine GameplayUI::ShowGameOverLater() {
  co_await Wait{kPanelDelay};
  ShowEndPanel(gameoverMenu.Get());
}

Routine GameplayUI::ShowGameWinLater() {
  co_await Wait{kPanelDelay};
  ShowEndPanel(levelupMenu.Get());
}

void GameplayUI::Describe(Describer<GameplayUI>& d) {
  d.Field("pickupButtonObj", &GameplayUI::pickupButtonObj);
  d.Field("clawDamageScreen", &GameplayUI::clawDamageScreen);
  d.Field("playerHealthBar", &GameplayUI::playerHealthBar);
  d.Field("gorillaHealthBar", &GameplayUI::gorillaHealthBar);
  d.Field("pauseMenu", &GameplayUI::pauseMenu);
  d.Field("gameoverMenu", &GameplayUI::gameoverMenu);
  d.Field("currentClipSlider", &GameplayUI::currentClipSlider);
  d.Field("bulletsLeftSlider", &GameplayUI::bulletsLeftSlider);
  d.Field("levelupMenu", &GameplayUI::levelupMenu);
  d.Field("modeText", &GameplayUI::modeText);
  d.Field("animalKillsText", &GameplayUI::animalKillsText);
  d.Field("gorillaKillsText", &GameplayUI::gorillaKillsText);
  d.Field("rewardText", &GameplayUI::rewardText);
  d.Operation("UpdatePlayerHealthBar", &GameplayUI::UpdatePlayerHealthBar);
  d.Operation("UpdateGorillaHealthBar", &GameplayUI::UpdateGorillaHealthBar);
  d.Operation("TriggerPickupButton", &GameplayUI::TriggerPickupButton);
  d.Operation("ShowClawDamageScreen", &GameplayUI::ShowClawDamageScreen);
  d.Operation("TriggerPauseMenu", &GameplayUI::TriggerPauseMenu);
  d.Operation("TriggerGameOverMenu", &GameplayUI::TriggerGameOverMenu);
  d.Operation("TriggerGameWinMenu", &GameplayUI::TriggerGameWinMenu);
  // The scene's data fixes every widget the HUD writes without a check; only the sliders may be left out.
  d.Validate([](const GameplayUI& ui, LoadContext& ctx) {
    const std::pair<const char*, bool> required[] = {
        {"pickupButtonObj", static_cast<bool>(ui.pickupButtonObj)},
        {"clawDamageScreen", static_cast<bool>(ui.clawDamageScreen)},
        {"playerHealthBar", static_cast<bool>(ui.playerHealthBar)},
        {"gorillaHealthBar", static_cast<bool>(ui.gorillaHealthBar)},
        {"pauseMenu", static_cast<bool>(ui.pauseMenu)},
        {"gameoverMenu", static_cast<bool>(ui.gameoverMenu)},
        {"levelupMenu", static_cast<bool>(ui.levelupMenu)},
        {"modeText", static_cast<bool>(ui.modeText)},
        {"animalKillsText", static_cast<bool>(ui.animalKillsText)},
        {"gorillaKillsText", static_cast<bool>(ui.gorillaKillsText)},
        {"rewardText", static_cast<bool>(ui.rewardText)},
    };
    for (const auto& [name, set] : required)
      if (!set)
        ctx.Error(std::string("GameplayUI ") + name +
                  " must name a widget or object: the HUD writes it unchecked");
  });
}

WF_REGISTER_COMPONENT(GameplayUI, Component)

}  // namespace wf
