// The seams between the kit's player and the game.
//
// PlayerAvatarListener: what the player avatar tells the game: the HUD's health bar, pick-up button,
// pause and game-over panels, and the game manager's audio mute and game-over hook. The game derives
// one component from it (with Component) that forwards to its GameplayUI and GameManager; tests add a
// fake. PlayerAvatar finds every live one by type and calls them all, in scene order.
//
// PickUpItemReceiver: what a pick-up item (ArmsPickup, AmmoBox) derives from, beside Component, to
// answer PlayerAvatar::PickUpFromCollider, which calls PickUpItem on every receiver on the collider's
// object and on each of its ancestors, nearest first.
#pragma once

namespace wf {

class SceneObject;

class PlayerAvatarListener {
 public:
  virtual ~PlayerAvatarListener() = default;
  // Health fraction, lifePoints / maxLifePoints (1 at full health).
  virtual void UpdatePlayerHealthBar(float value) = 0;
  virtual void TriggerPickupButton(bool enable) = 0;
  virtual void TriggerPauseMenu(bool enable) = 0;
  virtual void TriggerGameOverMenu(bool enable) = 0;
  // The game manager's mute of every sound while paused.
  virtual void SetForceStopAudio(bool stop) = 0;
  // The game manager's game-over hook, called after TriggerGameOverMenu at death.
  virtual void OnGameOver() = 0;
};

class PickUpItemReceiver {
 public:
  virtual ~PickUpItemReceiver() = default;
  // The player (its root object) asks to take this item.
  virtual void PickUpItem(SceneObject& player) = 0;
};

}  // namespace wf
