// PlayerAvatar: the player's health, damage, death, pause input and use check, on the player's root
// object (tag "Player"). It tells the game what happens through PlayerAvatarListener (the HUD and the
// game manager) and hands pick-ups to PickUpItemReceiver items (PlayerAvatarListener.h).
//
// Every frame (Update): the pause toggle (pausePressed: pause when the time scale is above 0,
// remembering it; resume to the remembered scale when it is 0), the death test, and the use check: a
// ray of useReach from the main camera along its view; the HUD's pick-up button shows only when it
// meets a collider tagged "Usable" and pickupByTrigger is false. After all updates (LateUpdate): the
// health bar, lifePoints / maxLifePoints.
//
// The preference "Game Type" (read at Start, written by the kit's own menu): 0 or any unknown value is
// normal play; 1 is training: hits still land but lifePoints never drop below 1, so the player cannot
// die.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/physics/LayerMask.h"

namespace wf {

template <class T>
class Describer;
class Transform;
class Collider;
class WeaponItem;
class PlayerInput;
class PlayerAvatarListener;
class AudioClip;

class PlayerAvatar final : public Component {
 public:
  static constexpr const char* kGameTypeKey = "Game Type";
  static constexpr int kGameTypeNormal = 0;
  static constexpr int kGameTypeTraining = 1;

  // --- Scene data --------------------------------------------------------------------------------
  float lifePoints = 100;        // hit points; below 1 the player is dead
  float maxLifePoints = 100;     // > 0
  Ref<SceneObject> weaponRoot;   // the object carrying the player's WeaponFx (and the weapon holder)
  bool pickupByTrigger = false;  // pick-ups are taken by walking into them (no pick-up button)
  float useReach = 2.5f;         // units, > 0: how far the use check reaches
  LayerMask useMask = LayerMask(~(1u << 2));  // what the use ray meets
  std::shared_ptr<AudioClip> hurtSound;       // played once per hit on the player's AudioSource, if any
  bool useTakesItem = false;  // the use button takes the "Usable" item under the ray itself (scenes
                              // without a weapon holder, whose proximity pick-up does it otherwise)

  // --- State -----------------------------------------------------------------------------------------
  Ref<WeaponItem> weaponItem;  // the held weapon's item (set at each weapon switch)
  bool isZoomed = false;       // aiming down the sights (AimSights; cleared at each switch)
  bool paused = false;
  bool pauseAllowed = true;  // false: the pause input is ignored (an ended pause still ends)
  // A panel opened over the pause panel takes the pause input for its own way back while it is up:
  // the pause neither ends nor starts.
  bool pauseInputTaken = false;
  bool dead = false;
  int gameType = kGameTypeNormal;  // the "Game Type" preference read at Start
  float savedTimeScale = 1;        // the time scale to restore when the pause ends
  Ref<Collider> useTarget;         // the collider under the use ray this frame, or none
  Ref<Transform> lastAttacker;     // who hit last (none for creatures' hits)
  float lastHitTime = -1;          // game seconds of the last hit

  // Damages the player: the health bar hears the health before the hit, then `amount` is subtracted;
  // below 1 the player dies (once). Ignored when already dead.
  void TakeHit(float amount, Transform* attacker, bool melee);
  // Sends PickUpItem(player root) to every PickUpItemReceiver on the collider's object and each of its
  // ancestors, nearest first. A collider without one is no error.
  void PickUpFromCollider(Collider& collider);
  // The pause input's effect (also bindable to an on-screen button).
  void TogglePause();
  bool isDead() const { return dead; }

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  static void Describe(Describer<PlayerAvatar>& d);

 private:
  void Die();
  void UseCheck();
  void ApplyHit(float amount) { TakeHit(amount, nullptr, false); }
  template <class F>
  void Notify(F&& call);

  Ref<PlayerInput> input_;
  std::vector<Ref<Component>> listeners_;
};

}  // namespace wf
