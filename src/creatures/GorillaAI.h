// GorillaAI: drives one gorilla, the boss (isMainBoss) or a mini gorilla, as a physics body: it runs
// straight along its facing while its run animation plays, turns smoothly towards its target, hops
// over obstacles, leaps on its quarry and flees in long bounds. Its state (currentState) and quarry
// (targetToKill) are written by the GorillaStateManager beside it. The level manager places gorillas
// with SetPositionAndRotation + SetPositionalOffset and advances the level on OnEscape.
//
// The animations call the bindable operations at their key frames: Jump at take-off,
// ApplyDamageOnTargets at a blow, AddExplosiveForceOnLand at a landing, Grab and Throw when seizing
// and releasing an NPC (by its left lower leg, held to the grabber with a FixedJoint), and the boss's
// health events call UpdateGorillaHealthUI.
#pragma once

#include <vector>

#include "creatures/States.h"
#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/LayerMask.h"

namespace wf {

template <class T>
class Describer;
class Transform;
class SceneObject;
class Collider;
class Rigidbody;
class Animator;
class CapsuleCollider;
class GorillaStateManager;
class AIHealthManager;
class BossHud;

class GorillaAI : public Component {
  // Fields in their documented order; access changes along the way.
 public:
  EventList OnEscape;       // invoked when the gorilla is disabled while in RunAway
  bool isMainBoss = false;  // the boss feeds the HUD's boss health bar and shakes the ground on landing

 private:
  bool isTouchingGround = false;  // a collision contact lies low on the body
  bool isGrounded = false;        // the ground test of the last physics step

 public:
  Ref<Transform> targetToKill;  // the quarry (the player or an NPC), set by the state scheduler

 private:
  Ref<Transform> target;  // what the gorilla runs, turns and jumps towards this frame

 public:
  States currentState = States::Idle;
  float runSpeed = 0;                       // units/s
  float jumpHeight = 0;                     // units, apex of a hop over an obstacle; flight uses half
  float airAttackJumpHeight = 0;            // units, apex of an air attack leap
  float minDistanceFromTargetToJump = 0;    // units: the air attack leap starts this close
  float minDistanceFromTargetToAttack = 0;  // units: blows and grabs start this close; scales the lead
  float lookAtSmoothness = 0.5f;            // seconds, smoothing time of the turn, > 0

 private:
  float lookSmoothVelocity = 0;  // degrees/s carried by the turn smoothing
  float lookAtAngle = 0;         // current heading (yaw), degrees
  float finalJumpHeight = 0;     // units, apex used by the next leap

 public:
  LayerMask detectableLayers;                    // what the ground ray and the obstacle ray hit
  float detectionRange = 0;                      // units, ground ray length; the obstacle ray is 0.7 of it
  float radius = 0;                              // units, landing shock radius
  float force = 0;                               // landing shock impulse strength
  Vec3 detectionArea{0};                         // half-sizes of the attack box
  Ref<Transform> detectionTransform;             // centre and orientation of the attack box
  std::vector<Ref<Collider>> damageableTargets;  // the attack box, refreshed each grounded frame
  float timeBetweenRunAndJump_Escaping = 5;      // seconds of running between two flight bounds

 private:
  float counter = 0;  // seconds run since the last flight bound; kept across flights

 public:
  Ref<Transform> npcGrabber;  // carries the body a seized NPC's leg is jointed to

 private:
  bool grabbed = false;         // once set the grabber follows the right hand for good
  Ref<SceneObject> nullTarget;  // the jump marker "GorillaJumpTarget"
  Ref<Rigidbody> rb;
  Ref<Animator> animator;
  Ref<CapsuleCollider> capsuleCollider;
  Ref<GorillaStateManager> stateManager;
  Ref<AIHealthManager> healthManager;
  Ref<BossHud> gameplayUI;
  // A leg joint made in the animation update goes live at the next physics step; until then the
  // grabber stays where the leg is, or the joint would hold the leg at the hand's distance.
  bool jointAwaitsStep = false;

 public:
  // What this gorilla's animations have set off so far, for run summaries and tests.
  int leaps = 0;     // take-offs other than flight bounds (air attacks, hops over obstacles)
  int bounds = 0;    // take-offs while fleeing
  int landings = 0;  // landing key frames reached
  int grabs = 0;     // NPCs seized and jointed to the hand
  int throws = 0;    // seized NPCs let go

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnCollisionStay(const Collision& collision) override;
  void OnCollisionExit(const Collision& collision) override;

  // The leap, called by the jump animations at take-off; nothing in the air.
  void Jump();
  // Copies `_transform`'s world position and rotation onto the gorilla (the stored heading stays).
  void SetPositionAndRotation(Transform* _transform);
  // Adds `_offset` to the gorilla's world position (world axes).
  void SetPositionalOffset(Vec3 _offset);
  // The boss's HUD bar := its health fraction; mini gorillas do nothing.
  void UpdateGorillaHealthUI();

  // --- Animation-event effects ---------------------------------------------------------------------
  // One blow of `_amount` on the first NPC or player collider in the attack box.
  void ApplyDamageOnTargets(float _amount);
  // The boss's landing: the schedule step after an air attack, camera shake, outward push.
  void AddExplosiveForceOnLand();
  // Seizes the NPC `target` by its left lower leg (500 damage first).
  void Grab();
  // Lets the seized NPC go by breaking the leg joint; back to Idle and a new quarry.
  void Throw();

  // The launch velocity that lands on `_target` over an apex `_height` above `_object`, plus the lead
  // along `_target`'s facing.
  Vec3 RequiredVelocityToHitTarget(Transform* _target, Transform* _object, float _height);
  // The ballistic part alone: from an offset `delta` to the landing point, apex `height`, vertical
  // gravity `gravityY`. Where no such arc exists it returns a finite fallback (see the .cpp); no
  // result is faster than kMaxLeapSpeed across the ground.
  static Vec3 BallisticVelocity(const Vec3& delta, float height, float gravityY);
  static constexpr float kMaxLeapSpeed = 40;    // units/s across the ground
  static constexpr float kMinimumApex = 0.25f;  // units above the higher end of a leap that has no arc
  // Heading (yaw, degrees) that faces from `from` to `to`.
  static float RequiredAngleToLookTowardsTarget(const Vec3& from, const Vec3& to);

  static void Describe(Describer<GorillaAI>& d);

 private:
  void UpdateAI();
  void MoveToTarget();
  void LookAtTarget();
  void Flee();
  bool IsGrounded() const;
  void SetupDamageableTargets();
  Transform& JumpMarker();
  float DistanceToTarget() const;
  // The left lower leg bone of the skeleton under `_npc` (first Animator on it or its children).
  static Transform* LeftLowerLegOf(Transform& _npc);

  void SetIdleParameters();
  void SetAttackParameters();
  void SetLeapParameters();
  void SetGrabParameters();
  void SetFlightBoundParameters();
};

}  // namespace wf
