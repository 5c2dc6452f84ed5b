// AnimalAI: one wild animal on the navigation mesh. Every frame it picks one behaviour from the
// player's distance and its settings (attack, chase, walk to the player, patrol a rectangle of the map,
// idle, or flee for prey), then sets its NavAgent's speed and destination and the animator's bools
// "isRunning", "isWalking" and "isAttacking".
//
// Sits beside the creature's AIHealthManager, NavAgent and Animator on the animal's root object. The
// spawner places two kinds: attackers (counted in the wave) and prey (escapeFromPlayer, counted among
// the others). The attack animation calls ApplyDamage at the bite; the health component's OnGetDamage
// list suits OnGetDamageReaction. When disabled, the animal reports to the scene's AnimalRoster (the
// spawner).
#pragma once

#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/physics/LayerMask.h"

namespace wf {

template <class T>
class Describer;
class AIHealthManager;
class Collider;
class NavAgent;
class Transform;

class AnimalAI : public Component {
 public:
  bool escapeFromPlayer = false;    // prey: flees from the player and never attacks
  bool findPlayer = false;          // attacker: out of detection range, walk to the player
  float walkSpeed = 0;              // units/s, >= 0: patrol and walking to the player
  float runSpeed = 0;               // units/s, >= 0: chase; fleeing runs at walkSpeed + runSpeed
  float minDistanceToAttack = 0;    // units: attack when the player is closer (3D distance)
  float targetDetectionRadius = 0;  // units: chase inside (3D); prey flees inside 0.95 of it (ground)
  Vec2 patrolArea{0};               // half-sizes of the patrol rectangle along world X and world Z
  Vec2 patrolAreaOffset{0};         // world X and world Z of the patrol rectangle's centre

 private:
  bool patrolRandomly = false;  // nothing else to do: patrol (true) or idle (false)
  Vec3 randomPatrolPoint{0};    // current patrol destination, world coordinates

 public:
  Ref<Transform> detectionTransform;  // centre of the attack sphere
  float attackRadius = 0;             // units, >= 0
  LayerMask whoIsTarget;              // layers the attack sphere collects

 private:
  std::vector<Ref<Collider>> damageableTargets;  // the last Attack's sphere query, in query order
  Ref<Transform> target;                         // the player
  Ref<Transform> escapeTarget;                   // this animal's flee marker ("EscapeTarget")
  Ref<NavAgent> agent;
  Ref<Animator> animator;
  Ref<AIHealthManager> healthManager;
  // Set every frame: looked up once per controller.
  Animator::ParameterSlot walkingSlot_, runningSlot_, attackingSlot_;

 public:
  // One decision step; nothing when the animal is dead.
  void UpdateStates();
  // The hurt reaction, for the health component's OnGetDamage list.
  void OnGetDamageReaction();
  // One attack hit on the first qualifying target of the last Attack; called by the attack animation.
  void ApplyDamage(float _amount);

  void Start() override;
  void Update() override;
  void OnDisable() override;

  static void Describe(Describer<AnimalAI>& d);

 private:
  void Escape();
  void Patrol();
  void Idle();
  void Attack();
  void Chase();
  void FindPlayer();
  Vec3 RandomPatrolPoint() const;
  Routine PatrolPointRoutine();
  Transform& FleeMarker();
};

}  // namespace wf
