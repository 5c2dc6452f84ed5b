// NpcBrain: what an armed NPC of the kit does: picks a target, looks for it, chases it over the
// navigation mesh and attacks it through its gunner.
//
// It drives the NavAgent on its object (and the Animator on the object or a child, when there is one).
// Target choice, when it starts, when it is enabled, and again every `retargetInterval` seconds while
// it has no live target (a "GorillaTarget" that appears meanwhile replaces any other target):
//   1. the active object tagged "GorillaTarget" (the gorilla fights are what NPCs are for);
//   2. else the nearest within `creatureSearchRadius` of: a live creature (a collider on `creatureMask`,
//      creature layers 13 and 23, that is not part of an NPC or the player, and that the game's
//      creature health, through creatureAlive, does not report dead), or a living NPC of another team;
//   3. else the player, when hostileToPlayer (and while the player's PlayerAvatar is not dead);
//   4. else nothing: it stands, or follows the player when followPlayer.
// Each frame with a target it casts a sight ray on `sightMask` from its eyes (eyeLevel above its
// origin) to the target's eyes (targetEyeLevel above the target's origin); its own colliders are
// skipped. While it sees the target within `attackRange` it attacks: the shooting routine ("Shoot")
// stops the agent, sets the attack animation (trigger attackTrigger, bool attackBool), turns to the
// target, waits `shotDelay` and then for as long as it still faces more than `fireArc` away from the
// target (at most `turnWait`), calls NpcGunner::Fire() on the gunner of its object (none: it only
// aims; not at all when it could not turn onto the target), waits `attackPause` and ends, and the next
// frame decides anew. Otherwise it runs to lastSeenTargetPoint.
//
// For the player, currentTarget is the motor's lean pivot (the player's head, which the gunner's burst
// test compares with) or the player's root without one, targetEyeLevel the motor's current eye height,
// and lastSeenTargetPoint the player's feet: the gunner lifts its aim by targetEyeLevel itself.
//
// The game's gunner (NPCAttack) reads playerObject, playerMotor, currentTarget, targetBrain,
// lastSeenTargetPoint, eyeLevel, targetEyeLevel and sightMask.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/LayerMask.h"

namespace wf {

template <class T>
class Describer;
class Transform;
class SceneObject;
class PlayerMotor;
class NavAgent;
class Animator;
class NpcGunner;

class NpcBrain : public Component {
 public:
  // --- Scene data ----------------------------------------------------------------------------------
  Ref<SceneObject> playerObject;  // the player's root; found by the tag "Player" at start when unset
  Ref<PlayerMotor> playerMotor;   // the player's motor; found on playerObject at start when unset
  LayerMask sightMask = LayerMask::GetMask({0, 11, 13, 20, 23});  // what blocks and ends the sight
  float eyeLevel = 1.6f;                                          // units above the NPC's origin, >= 0
  float playerEyeLevel = 1.5f;  // units above the player's origin (targetEyeLevel for the player)
  float sightRange = 80;        // units, > 0: farther targets are not seen
  float attackRange = 25;       // units, > 0: attacks a seen target this close, else chases
  float shotDelay = 0.35f;      // seconds from the attack animation to the gunner's Fire(), >= 0
  float attackPause = 1.0f;     // seconds after Fire() before deciding anew, >= 0
  float runSpeed = 4.5f;        // units/s, > 0: chasing
  float walkSpeed = 3.5f;       // units/s, > 0: following the player
  float followDistance = 3;     // units, >= 0: how close a following NPC keeps to the player
  float turnSpeed = 360;        // degrees/s, > 0: turning to face the target while attacking
  // It fires only at a target this close to straight ahead, so its gun, held in front, points at it.
  float fireArc = 20;               // degrees either side of its facing, 0..180
  float turnWait = 0.5f;            // seconds, >= 0: how long past shotDelay it may turn before firing
  float retargetInterval = 1.0f;    // seconds between target searches while it has none, > 0
  float creatureSearchRadius = 30;  // units, >= 0
  LayerMask creatureMask = LayerMask::GetMask({13, 23});  // the creature layers
  int team = 0;                  // NPCs of other teams within creatureSearchRadius are targets too
  bool hostileToPlayer = false;  // the player is a target when nothing else is
  bool followPlayer = false;     // with no target, walk after the player
  // An ally keeps out of the player's line of fire: no closer than this either side of the player's
  // aim (plus a little more with distance, as shots spread). It steps aside when the player turns onto
  // it and chases round the line rather than into it; and it holds its own fire
  // while the player stands this close to its line to the target, moving aside for a clear shot.
  // 0: it pays no heed.
  float aimLineClearance = 0;             // units, >= 0
  std::string attackTrigger = "Shoot";    // animator trigger set for each attack ("" for none)
  std::string attackBool = "isShooting";  // animator bool held during the shooting routine ("" for none)
  std::string runBool = "isRunning";      // animator bool while the agent moves ("" for none)

  // --- State the gunner and tests read ------------------------------------------------------------
  Ref<Transform> currentTarget;  // what it hunts, or unset
  Ref<NpcBrain> targetBrain;     // the target's NpcBrain when the target is another NPC, else unset
  Vec3 lastSeenTargetPoint{0};   // where the target was last seen (its origin for the player, its
                                 // eye point for other targets)
  float targetEyeLevel = 0;      // units above the target's origin that the sight ray aims at
  bool targetInSight = false;    // the last sight ray reached the target
  bool targetIsPlayer = false;
  int attacksStarted = 0;  // shooting routines begun

  // Whether a creature (a scene object on a creature layer, or its ancestor) is alive. The game sets
  // it to read its creature health; unset, every creature counts as alive.
  static std::function<bool(const SceneObject& creature)> creatureAlive;

  // Runs the target choice now (see above).
  void ChooseTarget();
  // Makes `target` the current target (null clears it); sets targetBrain and targetEyeLevel.
  void SetTarget(Transform* target);
  // The sight ray to the current target, now (also updates targetInSight and lastSeenTargetPoint).
  bool CheckSight();
  bool attacking() const;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

  static void Describe(Describer<NpcBrain>& d);

 private:
  Routine ShootRoutine();
  Vec3 TargetEyePoint() const;
  bool TargetUsable() const;
  void Chase();
  void Idle();
  void MoveTo(NavAgent& agent, const Vec3& goal, float speed);
  void FaceTarget(float dt);
  // Whether the target lies within fireArc of its facing.
  bool FacingTarget() const;
  void SetRunning(bool running);
  Transform* FindNearestEnemy() const;
  bool SameBody(const Transform& hit) const;
  bool PlayerAim(Vec3& eye, Vec3& along) const;
  float AimLineOverlap(const Vec3& point, Vec3& side) const;
  // `point`, or where it is moved to sideways (`margin` further) when it lies in the line of fire.
  Vec3 OutOfPlayerAim(const Vec3& point, float margin = 0) const;
  bool PlayerInOwnLineOfFire(Vec3& away) const;

  Ref<NavAgent> agent_;
  Ref<Animator> animator_;
  Ref<Transform> targetBody_;  // what counts as the target for the sight ray (its colliders' owner)
  RoutineHandle shooting_;
  double nextSearchTime_ = 0;
  Vec3 lastDestination_{1e9f};
  bool hasLastSeen_ = false;
  bool running_ = false;
};

}  // namespace wf
