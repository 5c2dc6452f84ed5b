#include "creatures/GorillaAI.h"

#include <cmath>

#include "creatures/AIHealthManager.h"
#include "creatures/BossHud.h"
#include "creatures/GorillaStateManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/LayerMaskCodec.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "scene/CameraShake.h"

// Sections: start and hooks; the frame update; moving and turning; the leap; the ground test;
// animation-event effects (blow, landing shock, seizing, release); description.

namespace wf {

namespace {
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kEscapeDistance = 50;  // units from the quarry at which a fleeing gorilla leaves
constexpr float kHopLength = 10;       // units ahead of an obstacle hop's landing point
constexpr float kGrabDamage = 500;
// Fallbacks for leaps that have no exact arc.
constexpr float kStandardGravity = -9.81f;  // units/s^2, used when gravity does not point down
}  // namespace

// --- Start and hooks ------------------------------------------------------------------------------

void GorillaAI::Start() {
  transform().SetParent(nullptr, true);
  animator = GetComponent<Animator>();
  rb = GetComponent<Rigidbody>();
  capsuleCollider = GetComponent<CapsuleCollider>();
  stateManager = GetComponent<GorillaStateManager>();
  healthManager = GetComponent<AIHealthManager>();
  gameplayUI = FindObjectOfType<BossHud>();
  finalJumpHeight = jumpHeight;
  JumpMarker();
  if (Transform* grabber = npcGrabber.Get()) grabber->SetParent(nullptr, true);
  currentState = States::Idle;
  UpdateGorillaHealthUI();
}

void GorillaAI::Update() {
  if (AIHealthManager* health = healthManager.Get(); health && health->isAlive) UpdateAI();
}

void GorillaAI::FixedUpdate() {
  isGrounded = IsGrounded() || isTouchingGround;
  // The step that follows makes the leg joint with the grabber still at the leg.
  jointAwaitsStep = false;
}

void GorillaAI::LateUpdate() {
  // Alive or dead, a seized NPC stays in the right hand.
  if (!grabbed || jointAwaitsStep) return;
  Animator* anim = animator.Get();
  Transform* grabber = npcGrabber.Get();
  Transform* hand = anim ? anim->GetBoneTransform(HumanBone::RightHand) : nullptr;
  if (grabber && hand) grabber->SetPosition(hand->position());
}

void GorillaAI::OnDisable() {
  // Fleeing ends with the gorilla switching itself off; any other way off while fleeing counts too.
  if (currentState == States::RunAway) OnEscape.Invoke();
}

void GorillaAI::OnCollisionStay(const Collision& collision) {
  CapsuleCollider* capsule = capsuleCollider.Get();
  if (!capsule) return;
  const Bounds bounds = capsule->bounds();
  const float low = bounds.center.y - bounds.extents.y + capsule->radius;
  for (const ContactPoint& contact : collision.contacts) {
    if (contact.point.y < low) {
      isTouchingGround = true;
      return;
    }
  }
}

void GorillaAI::OnCollisionExit(const Collision&) {
  isTouchingGround = false;
}

void GorillaAI::SetPositionAndRotation(Transform* _transform) {
  if (!_transform) return;
  transform().SetPositionAndRotation(_transform->position(), _transform->rotation());
}

void GorillaAI::SetPositionalOffset(Vec3 _offset) {
  transform().SetPosition(transform().position() + _offset);
}

void GorillaAI::UpdateGorillaHealthUI() {
  if (!isMainBoss) return;
  BossHud* ui = gameplayUI.Get();
  AIHealthManager* health = healthManager.Get();
  if (ui && health) ui->UpdateGorillaHealthBar(health->GetCurrentHealthPercentage());
}

// --- The frame update -------------------------------------------------------------------------------

void GorillaAI::UpdateAI() {
  Animator* anim = animator.Get();
  if (!anim) return;
  anim->SetBool("isGrounded", isGrounded);
  if (!isGrounded) {
    // In the air the gorilla neither moves, turns nor changes its targets.
    anim->SetBool("isRunning", false);
    return;
  }
  SetupDamageableTargets();
  switch (currentState) {
    case States::Idle:
      target = targetToKill;
      SetIdleParameters();
      LookAtTarget();
      break;
    case States::Attacking:
      target = targetToKill;
      if (DistanceToTarget() > minDistanceFromTargetToAttack) {
        anim->SetBool("isAttacking", false);
        MoveToTarget();
      } else {
        LookAtTarget();
        SetAttackParameters();
      }
      break;
    case States::AirAttack:
      finalJumpHeight = airAttackJumpHeight;
      target = targetToKill;
      if (DistanceToTarget() > minDistanceFromTargetToJump) {
        MoveToTarget();
      } else {
        LookAtTarget();
        SetLeapParameters();
      }
      break;
    case States::GrabThrowNpc:
      target = targetToKill;
      if (DistanceToTarget() > minDistanceFromTargetToAttack) {
        MoveToTarget();
      } else {
        LookAtTarget();
        SetGrabParameters();
      }
      break;
    case States::RunAway:
      Flee();
      break;
  }
}

void GorillaAI::Flee() {
  Transform& marker = JumpMarker();
  marker.SetPosition(transform().position() + transform().Forward() * (2 * minDistanceFromTargetToJump));
  finalJumpHeight = jumpHeight * 0.5f;
  target = &marker;
  if (counter >= timeBetweenRunAndJump_Escaping) {
    // The jump animation calls Jump, which bounds towards the marker.
    counter = 0;
    SetFlightBoundParameters();
    return;
  }
  if (Transform* quarry = targetToKill.Get();
      quarry && Distance(transform().position(), quarry->position()) > kEscapeDistance)
    object().SetActive(false);  // OnDisable runs now and, fleeing, invokes OnEscape
  MoveToTarget();
  if (counter < timeBetweenRunAndJump_Escaping) counter += world().time().deltaTime;
}

float GorillaAI::DistanceToTarget() const {
  const Transform* t = target.Get();
  // No quarry (a destroyed NPC): treat it as out of reach, so the gorilla neither strikes nor leaps.
  return t ? Distance(transform().position(), t->position()) : INFINITY;
}

Transform& GorillaAI::JumpMarker() {
  if (!nullTarget) nullTarget = &world().CreateObject("GorillaJumpTarget");
  return nullTarget->transform();
}

void GorillaAI::SetIdleParameters() {
  Animator& a = *animator;
  a.SetBool("isRunning", false);
  a.SetBool("isAttacking", false);
  a.SetBool("grab", false);
  a.SetBool("jump", false);
}

void GorillaAI::SetAttackParameters() {
  Animator& a = *animator;
  a.SetBool("isRunning", false);
  a.SetBool("isAttacking", true);
  a.SetBool("grab", false);
  a.SetBool("jump", false);
  a.SetInteger("attack", world().random().Range(0, 2));
}

void GorillaAI::SetLeapParameters() {
  Animator& a = *animator;
  a.SetBool("jump", true);
  a.SetBool("isAttacking", false);
  a.SetBool("grab", false);
}

void GorillaAI::SetGrabParameters() {
  Animator& a = *animator;
  a.SetBool("isRunning", false);
  a.SetBool("isAttacking", false);
  a.SetBool("grab", true);
  a.SetBool("jump", false);
}

void GorillaAI::SetFlightBoundParameters() {
  Animator& a = *animator;
  a.SetBool("isRunning", true);
  a.SetBool("jump", true);
  a.SetBool("isAttacking", false);
  a.SetBool("grab", false);
  a.SetBool("throw", false);
}

// --- Moving and turning -----------------------------------------------------------------------------

void GorillaAI::MoveToTarget() {
  if (!isGrounded) return;
  Animator& a = *animator;
  const Vec3 position = transform().position();
  const Vec3 forward = transform().Forward();
  if (Physics::Raycast(position + transform().Up(), forward, 0.7f * detectionRange, detectableLayers)) {
    // An obstacle ahead: hop over it towards a point 10 ahead.
    a.SetBool("isRunning", false);
    finalJumpHeight = jumpHeight;
    Transform& marker = JumpMarker();
    if (position != Vec3(0)) marker.SetPosition(position + forward * kHopLength);
    target = &marker;
    SetLeapParameters();
    return;
  }
  a.SetBool("isRunning", true);
  a.SetBool("jump", false);
  LookAtTarget();
  // While the run animation still blends in, the gorilla turns without advancing.
  if (a.IsInState(0, "Run")) {
    const Vec3 step = transform().Forward() * (runSpeed * world().time().deltaTime);
    if (Rigidbody* body = rb.Get())
      body->MovePosition(body->position() + step);
    else
      transform().SetPosition(position + step);
  }
}

float GorillaAI::RequiredAngleToLookTowardsTarget(const Vec3& from, const Vec3& to) {
  const Vec3 u = Normalized(to - from);
  return std::atan2(u.x, u.z) * kRadiansToDegrees;
}

void GorillaAI::LookAtTarget() {
  const Transform* t = target.Get();
  if (!t) return;
  const float required = RequiredAngleToLookTowardsTarget(transform().position(), t->position());
  lookAtAngle =
      SmoothDampAngle(lookAtAngle, required, lookSmoothVelocity, lookAtSmoothness, world().time().deltaTime);
  transform().SetRotation(FromEuler(Vec3(0, lookAtAngle, 0)));
}

// --- The leap ----------------------------------------------------------------------------------------

void GorillaAI::Jump() {
  if (!isGrounded) return;
  Rigidbody* body = rb.Get();
  Transform* t = target.Get();
  if (!body || !t) return;
  body->SetVelocity(RequiredVelocityToHitTarget(t, &transform(), finalJumpHeight));
  if (currentState == States::RunAway)
    ++bounds;
  else
    ++leaps;
}

namespace {
// A leap never crosses the ground faster than the cap: it falls short instead of flying off.
Vec3 CappedAcrossGround(Vec3 v) {
  const float across = std::hypot(v.x, v.z);
  if (across > GorillaAI::kMaxLeapSpeed) {
    v.x *= GorillaAI::kMaxLeapSpeed / across;
    v.z *= GorillaAI::kMaxLeapSpeed / across;
  }
  return v;
}
}  // namespace

Vec3 GorillaAI::BallisticVelocity(const Vec3& delta, float height, float gravityY) {
  // The exact arc needs gravity pointing down, an apex at or above the landing point and a flight
  // time above 0; an apex a hair above both ends still gives a flight time near 0 and a launch across
  // the map. So:
  // - gravity not pointing down: no arc to ride; fly straight at the landing point, taking the time
  //   the same leap would take under standard gravity;
  // - the apex (a negative or non-finite one counts as 0) is raised to at least kMinimumApex above
  //   the higher of the start and the landing point, so every leap takes some time in the air;
  // - the speed across the ground is capped at kMaxLeapSpeed.
  if (!(gravityY < 0)) {
    const Vec3 arc = BallisticVelocity(delta, height, kStandardGravity);
    const float horizontal = std::hypot(arc.x, arc.z);
    const float reach = std::hypot(delta.x, delta.z);
    const float time = horizontal > 0 ? reach / horizontal : 1.0f;
    return time > 0 ? CappedAcrossGround(delta / time) : Vec3(0);
  }
  float h = std::isfinite(height) ? std::max(height, 0.0f) : 0.0f;
  h = std::max(h, std::max(delta.y, 0.0f) + kMinimumApex);
  const float g = gravityY;
  const float vy = std::sqrt(-2 * g * h);
  const float riseTime = std::sqrt(-2 * h / g);
  const float fallTime = std::sqrt(2 * (delta.y - h) / g);
  const float flightTime = riseTime + fallTime;
  const Vec3 v(delta.x / flightTime, vy, delta.z / flightTime);
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? CappedAcrossGround(v) : Vec3(0);
}

Vec3 GorillaAI::RequiredVelocityToHitTarget(Transform* _target, Transform* _object, float _height) {
  if (!_target || !_object) return Vec3(0);
  const Vec3 delta = _target->position() - _object->position();
  // The lead aims a little ahead of where the target faces.
  const Vec3 lead = _target->Forward() * (minDistanceFromTargetToAttack * 0.2f);
  return CappedAcrossGround(BallisticVelocity(delta, _height, Physics::gravity().y) + lead);
}

// --- The ground test ---------------------------------------------------------------------------------

bool GorillaAI::IsGrounded() const {
  const Transform& t = transform();
  return Physics::Raycast(t.position() + t.Up() * 0.5f, -t.Up(), detectionRange, detectableLayers);
}

// --- Animation-event effects --------------------------------------------------------------------------

void GorillaAI::SetupDamageableTargets() {
  damageableTargets.clear();
  const Transform* box = detectionTransform.Get();
  if (!box) return;
  for (Collider* collider : Physics::OverlapBox(box->position(), detectionArea, box->rotation(), kAllLayers))
    damageableTargets.emplace_back(collider);
}

void GorillaAI::ApplyDamageOnTargets(float _amount) {
  const Vec3 position = transform().position();
  for (const Ref<Collider>& entry : damageableTargets) {
    Collider* collider = entry.Get();
    if (!collider) continue;
    if (NpcDamage* npc = collider->GetComponentInParent<NpcDamage>()) {
      npc->TakeDamage(_amount, position, position, nullptr, false, false, nullptr, 0);
      return;
    }
    if (PlayerAvatar* player = collider->GetComponent<PlayerAvatar>()) {
      // Only the boss's lighter blows claw the screen, about half of them.
      if (_amount < 200 && isMainBoss && world().random().Range(0, 10) >= 5)
        if (BossHud* ui = gameplayUI.Get()) ui->ShowClawDamageScreen();
      player->TakeHit(_amount, &transform(), false);
      return;
    }
  }
}

void GorillaAI::AddExplosiveForceOnLand() {
  ++landings;
  if (!isMainBoss) return;
  GorillaStateManager* scheduler = stateManager.Get();
  if (currentState == States::AirAttack && scheduler && scheduler->canChangeState) scheduler->UpdateState();
  const Vec3 position = transform().position();
  if (CameraShake* shake = FindObjectOfType<CameraShake>();
      shake && Distance(position, shake->transform().position()) < 1.5f * radius)
    shake->StartRoutine(shake->ShakeCamera(0.5f, 0.3f), "ShakeCamera");
  // One impulse per collider: a body with several colliders in reach is pushed several times.
  for (Collider* collider : Physics::OverlapSphere(position, radius, kAllLayers))
    if (Rigidbody* body = collider->attachedRigidbody())
      body->AddExplosionForce(force, position, radius, 2 * force, ForceMode::Impulse);
}

Transform* GorillaAI::LeftLowerLegOf(Transform& _npc) {
  Animator* skeleton = _npc.GetComponentInChildren<Animator>();
  return skeleton ? skeleton->GetBoneTransform(HumanBone::LeftLowerLeg) : nullptr;
}

void GorillaAI::Grab() {
  if (Transform* quarry = target.Get()) {
    if (NpcDamage* npc = quarry->GetComponent<NpcDamage>()) {
      const Vec3 position = transform().position();
      // May kill the NPC: its ragdoll death runs the scheduler's hook inside this call.
      npc->TakeDamage(kGrabDamage, position, position, &transform(), false, false, nullptr, 0);
      // An NPC without a skeleton, or a grabber without a body, has nothing to hold by: skip the joint.
      Transform* leg = LeftLowerLegOf(*quarry);
      Transform* grabber = npcGrabber.Get();
      Rigidbody* hold = grabber ? grabber->GetComponent<Rigidbody>() : nullptr;
      if (leg && hold) {
        grabber->SetPosition(leg->position());
        FixedJoint& joint = leg->object().AddComponent<FixedJoint>();
        joint.connectedBody = hold;
        jointAwaitsStep = true;
        ++grabs;
      }
      grabbed = true;
    }
  }
  if (GorillaStateManager* scheduler = stateManager.Get(); scheduler && scheduler->canChangeState)
    scheduler->UpdateState();
  // Every grab ends in a throw, seized or not: the throw is what puts the gorilla back to Idle and
  // draws its next quarry, and with NPCs about nothing else moves the schedule on.
  if (Animator* anim = animator.Get()) anim->SetBool("throw", true);
}

void GorillaAI::Throw() {
  // Nothing seized (no joint, no skeleton): only the state change and the refresh remain.
  if (Transform* quarry = target.Get())
    if (Transform* leg = LeftLowerLegOf(*quarry))
      for (FixedJoint* joint : leg->GetComponents<FixedJoint>())
        if (!joint->broken() && joint->breakForce > 0) {  // a second Throw lets nothing more go
          joint->breakForce = 0;  // the physics step breaks it and the body comes free
          ++throws;
        }
  if (Animator* anim = animator.Get()) anim->SetBool("throw", false);
  currentState = States::Idle;
  if (GorillaStateManager* scheduler = stateManager.Get()) scheduler->UpdateOtherTargets();
}

// --- Description ---------------------------------------------------------------------------------------

void GorillaAI::Describe(Describer<GorillaAI>& d) {
  d.SetsAnimatorParameters(
      std::vector<std::string>{"isGrounded", "isRunning", "isAttacking", "jump", "grab", "throw", "attack"});
  d.Field("OnEscape", &GorillaAI::OnEscape);
  d.Field("isMainBoss", &GorillaAI::isMainBoss);
  d.ReadOnly("isTouchingGround", &GorillaAI::isTouchingGround);
  d.ReadOnly("isGrounded", &GorillaAI::isGrounded);
  d.Field("targetToKill", &GorillaAI::targetToKill);
  d.ReadOnly("target", &GorillaAI::target);
  d.Field("currentState", &GorillaAI::currentState);
  d.Field("runSpeed", &GorillaAI::runSpeed);
  d.Field("jumpHeight", &GorillaAI::jumpHeight);
  d.Field("airAttackJumpHeight", &GorillaAI::airAttackJumpHeight);
  d.Field("minDistanceFromTargetToJump", &GorillaAI::minDistanceFromTargetToJump);
  d.Field("minDistanceFromTargetToAttack", &GorillaAI::minDistanceFromTargetToAttack);
  d.Field("lookAtSmoothness", &GorillaAI::lookAtSmoothness);
  d.ReadOnly("lookSmoothVelocity", &GorillaAI::lookSmoothVelocity);
  d.ReadOnly("lookAtAngle", &GorillaAI::lookAtAngle);
  d.ReadOnly("finalJumpHeight", &GorillaAI::finalJumpHeight);
  d.Field("detectableLayers", &GorillaAI::detectableLayers);
  d.Field("detectionRange", &GorillaAI::detectionRange);
  d.Field("radius", &GorillaAI::radius);
  d.Field("force", &GorillaAI::force);
  d.Field("detectionArea", &GorillaAI::detectionArea);
  d.Field("detectionTransform", &GorillaAI::detectionTransform);
  d.ReadOnly("damageableTargets", &GorillaAI::damageableTargets);
  d.Field("timeBetweenRunAndJump_Escaping", &GorillaAI::timeBetweenRunAndJump_Escaping);
  d.ReadOnly("counter", &GorillaAI::counter);
  d.Field("npcGrabber", &GorillaAI::npcGrabber);
  d.ReadOnly("grabbed", &GorillaAI::grabbed);
  d.ReadOnly("nullTarget", &GorillaAI::nullTarget);
  d.ReadOnly("leaps", &GorillaAI::leaps);
  d.ReadOnly("bounds", &GorillaAI::bounds);
  d.ReadOnly("landings", &GorillaAI::landings);
  d.ReadOnly("grabs", &GorillaAI::grabs);
  d.ReadOnly("throws", &GorillaAI::throws);
  d.Operation("Jump", &GorillaAI::Jump);
  d.Operation("UpdateGorillaHealthUI", &GorillaAI::UpdateGorillaHealthUI);
  d.Operation("ApplyDamageOnTargets", &GorillaAI::ApplyDamageOnTargets);
  d.Operation("AddExplosiveForceOnLand", &GorillaAI::AddExplosiveForceOnLand);
  d.Operation("Grab", &GorillaAI::Grab);
  d.Operation("Throw", &GorillaAI::Throw);
  d.Validate([](const GorillaAI& gorilla, LoadContext& ctx) {
    if (!(gorilla.lookAtSmoothness > 0))
      ctx.Error("lookAtSmoothness must be above 0 seconds, got " + std::to_string(gorilla.lookAtSmoothness));
  });
}

WF_REGISTER_COMPONENT(GorillaAI, Component)

}  // namespace wf
