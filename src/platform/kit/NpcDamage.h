// NpcDamage: an NPC's hit points and its death into a ragdoll.
//
// Everything that hurts an NPC calls TakeDamage: the player's weapons and grenades, explosive props,
// the game's animals and gorillas (a gorilla's seizing deals 500). When the hit points reach 0 the NPC
// dies, once:
//   1. the registered death hooks run (NpcDeathHook.h: the game's gorilla scheduler), before anything
//      of the NPC changes, so they still see it standing;
//   2. the NPC's NavAgent, Animator, NpcBrain, gunner (NpcGunner) and NpcGunHold are switched off;
//   3. the Ragdoll goes limp (dynamic bone bodies held by fixed joints) and the hit body is pushed by
//      `bodyForce` along `direction` (an explosion pushes every bone away from the attacker position);
//   4. `droppedGunTemplate` is created at `heldGun` and `heldGun` is hidden;
//   5. onDie is invoked.
// The game's gunner (NPCAttack) sets droppedGunTemplate and heldGun when it picks its weapon.
// Loading checks that the NPC's skeleton has a LeftLowerLeg bone (the gorillas seize NPCs by it).
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Template;
class Transform;
class Rigidbody;
class Ragdoll;
class SceneObject;

class NpcDamage : public Component {
 public:
  float hitPoints = 100;                         // > 0 while alive; the NPC dies when it reaches 0
  std::shared_ptr<Template> droppedGunTemplate;  // the gun left on the ground at death, or null
  Ref<Transform> heldGun;                        // the gun model in the NPC's hand, hidden at death
  float explosionRadius = 8;                     // units, > 0: falloff of an explosion's push on the bones
  float explosionUpwardsModifier = 1;            // units the push's centre is moved down (lifts the body)
  EventList onDie;                               // after the ragdoll is made

  // One hit. `direction` is the way the blow travels (need not be unit; zero: from the attacker
  // position towards the NPC), `attackerPosition` where it came from, `attacker` who dealt it (may be
  // null), `hitBody` the body that was hit (null: the hips take the push), `bodyForce` the impulse in
  // kg*m/s. Damage to a dead NPC only pushes its ragdoll.
  void TakeDamage(float damage, Vec3 direction, Vec3 attackerPosition, Transform* attacker, bool fromPlayer,
                  bool explosion, Rigidbody* hitBody, float bodyForce);
  // A plain hit of `amount` with no push and no attacker (scenarios, animation events).
  void Damage(float amount);
  // Kills at once (hit points 0), as the fatal hit of TakeDamage does, without a push.
  void Die();

  bool dead() const { return dead_; }
  // Who dealt the last damage, and whether it was the player (for game code that scores kills).
  Transform* lastAttacker() const { return lastAttacker_.Get(); }
  bool lastHitFromPlayer() const { return lastHitFromPlayer_; }
  Ragdoll* ragdoll() const;
  // The gun created at death (null before, without a template, or once it was destroyed).
  SceneObject* droppedGun() const { return droppedGun_.Get(); }

  void Awake() override;

  static void Describe(Describer<NpcDamage>& d);

 private:
  void DieFrom(const Vec3& direction, const Vec3& attackerPosition, bool explosion, Rigidbody* hitBody,
               float bodyForce);
  void Push(const Vec3& direction, const Vec3& attackerPosition, bool explosion, Rigidbody* hitBody,
            float bodyForce);
  void DropGun();

  bool dead_ = false;
  bool dying_ = false;  // inside the death sequence (a hook may hit the NPC again)
  Ref<Transform> lastAttacker_;
  Ref<SceneObject> droppedGun_;
  bool lastHitFromPlayer_ = false;
};

}  // namespace wf
