// GameplayUI: the in-game HUD of the gameplay scene (one per scene). It shows the player's and the boss
// gorilla's health bars, the two ammunition sliders, the pick-up button, the claw overlay and the
// pause, game-over and win panels. It holds no game logic: the kit's player avatar drives it through
// PlayerAvatarListener, the level manager shows the win panel, the boss gorilla shows the claw overlay.
//
// Timed routines: "ClawFade" (one per claw hit), "GameOver" and "GameWin" (2 s of game time, then the
// panel). All of them stand still while the time scale is 0. The first end panel shown stays alone:
// the other one and the pause panel are not drawn over it, and the player can no longer pause.
#pragma once

#include "creatures/BossHud.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/kit/PlayerAvatarListener.h"

namespace wf {

template <class T>
class Describer;
class Image;
class Slider;
class Text;
class SceneObject;

class GameplayUI : public BossHud, public PlayerAvatarListener {
 public:
  Ref<SceneObject> pickupButtonObj;
  Ref<Image> clawDamageScreen;  // full-screen overlay; its object is shown and hidden, its alpha fades
  Ref<Image> playerHealthBar;   // fill 0..1
  Ref<Image> gorillaHealthBar;  // fill 0..1; the boss gorilla writes it through BossHud
  Ref<SceneObject> pauseMenu;
  Ref<SceneObject> gameoverMenu;
  Ref<Slider> currentClipSlider;  // bullets left in the held weapon's clip
  Ref<Slider> bulletsLeftSlider;  // the held weapon's reserve
  Ref<SceneObject> levelupMenu;   // the win panel
  Ref<Text> modeText;
  Ref<Text> animalKillsText;
  Ref<Text> gorillaKillsText;
  Ref<Text> rewardText;

  void UpdatePlayerHealthBar(float _value) override;
  void UpdateGorillaHealthBar(float _value) override;
  // Changes the button only when `_enable` differs from whether it is active in the hierarchy.
  void TriggerPickupButton(bool _enable) override;
  void ShowClawDamageScreen() override;
  // Showing it is refused while an end panel (game over, win) is up.
  void TriggerPauseMenu(bool _enable) override;
  // The argument is ignored: the panel always shows, 2 s of game time later.
  void TriggerGameOverMenu(bool _enable) override;
  void TriggerGameWinMenu();
  void UpdateGameWinInfo(int _mode, int _animalsKilled, int _gorillasKilled, int _reward);

  // The avatar's audio mute and game-over hook belong to the game manager, which listens for them
  // itself; the HUD has nothing to do for either.
  void SetForceStopAudio(bool) override {}
  void OnGameOver() override {}

  void Start() override;
  void Update() override;

  static void Describe(Describer<GameplayUI>& d);

 private:
  bool EndPanelShown() const;
  // Shows `panel` unless the other end panel is up, and ends the player's pausing.
  void ShowEndPanel(SceneObject* panel);
  Routine ClawFade();
  Routine ShowGameOverLater();
  Routine ShowGameWinLater();
};

}  // namespace wf
