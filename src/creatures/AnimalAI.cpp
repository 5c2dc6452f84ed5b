#include "creatures/AnimalAI.h"

#include <string>

#include "creatures/AIHealthManager.h"
#include "creatures/AnimalRoster.h"
#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMaskCodec.h"
#include "platform/physics/Physics.h"

namespace wf {

namespace {
constexpr float kPreyFleeFraction = 0.95f;  // prey flees inside this fraction of the detection radius
constexpr float kPatrolPointReached = 5;    // units (ground distance): a closer patrol point is replaced
constexpr float kPatrolPointPeriod = 7;     // game seconds between fresh patrol points
constexpr float kAttackSpeed = 0.1f;        // units/s: all but standing still while biting
constexpr float kHurtRadiusLimit = 20;      // units: the hurt reaction grows smaller radii only
constexpr float kHurtRadiusGrowth = 5;      // units

float GroundDistance(Vec3 a, Vec3 b) {
  a.y = 0;
  b.y = 0;
  return Distance(a, b);
}

// Patrol (true) with 6 chances in 10.
bool RollPatrolRandomly(World& world) {
  return world.random().Range(0, 10) > 3;
}
}  // namespace

void AnimalAI::Start() {
  if (PlayerAvatar* player = FindObjectOfType<PlayerAvatar>()) target = &player->transform();
  healthManager = GetComponent<AIHealthManager>();
  agent = GetComponent<NavAgent>();
  animator = GetComponent<Animator>();
  FleeMarker();
  patrolRandomly = RollPatrolRandomly(world());
  StartRoutine(PatrolPointRoutine(), "PatrolPoint");
}

// A root object of its own at the world origin; Escape moves it.
Transform& AnimalAI::FleeMarker() {
  if (!escapeTarget) escapeTarget = &world().CreateObject("EscapeTarget").transform();
  return *escapeTarget;
}

void AnimalAI::Update() {
  if (healthManager && healthManager->isAlive) UpdateStates();
}

void AnimalAI::UpdateStates() {
  // The scene must hold the player; without one (or after it is gone) there is nothing to decide about.
  if (!healthManager || !healthManager->isAlive || !target || !agent || !animator) return;
  const Vec3 self = transform().position();
  const Vec3 player = target->position();
  if (escapeFromPlayer) {
    if (GroundDistance(self, player) < targetDetectionRadius * kPreyFleeFraction)
      Escape();
    else if (patrolRandomly)
      Patrol();
    else
      Idle();
    return;
  }
  // Strict comparisons: a player exactly at a boundary falls through to the next check.
  const float d = Distance(self, player);
  if (d < minDistanceToAttack)
    Attack();
  else if (d < targetDetectionRadius)
    Chase();
  else if (findPlayer)
    FindPlayer();
  else if (patrolRandomly)
    Patrol();
  else
    Idle();
}

void AnimalAI::Escape() {
  agent->speed = walkSpeed + runSpeed;
  const Vec3 away = Normalized(target->position() - transform().position());
  // Measured from the world origin, not from the animal: prey runs for a point on the far side of the
  // map from the player's direction.
  Transform& marker = FleeMarker();
  marker.SetPosition(-2 * targetDetectionRadius * away);
  agent->SetDestination(marker.position());
  animator->SetBool(runningSlot_, "isRunning", true);
  animator->SetBool(walkingSlot_, "isWalking", false);
  animator->SetBool(attackingSlot_, "isAttacking", false);
  randomPatrolPoint = RandomPatrolPoint();
}

void AnimalAI::Patrol() {
  agent->speed = walkSpeed;
  if (GroundDistance(transform().position(), randomPatrolPoint) < kPatrolPointReached)
    randomPatrolPoint = RandomPatrolPoint();
  agent->SetDestination(randomPatrolPoint);
  animator->SetBool(walkingSlot_, "isWalking", true);
  animator->SetBool(runningSlot_, "isRunning", false);
  animator->SetBool(attackingSlot_, "isAttacking", false);
}

void AnimalAI::Idle() {
  agent->speed = 0;
  animator->SetBool(runningSlot_, "isRunning", false);
  animator->SetBool(walkingSlot_, "isWalking", false);
  animator->SetBool(attackingSlot_, "isAttacking", false);
  // The next Patrol heads for the origin until it comes near it or the routine draws a new point.
  randomPatrolPoint = Vec3(0);
}

void AnimalAI::Attack() {
  damageableTargets.clear();
  if (detectionTransform)
    for (Collider* hit : Physics::OverlapSphere(detectionTransform->position(), attackRadius, whoIsTarget))
      damageableTargets.emplace_back(hit);
  agent->speed = kAttackSpeed;
  const Vec3 player = target->position();
  agent->SetDestination(player);
  // Face the player without tilting.
  transform().LookAt(Vec3(player.x, transform().position().y, player.z));
  animator->SetBool(attackingSlot_, "isAttacking", true);
  animator->SetBool(walkingSlot_, "isWalking", false);
  animator->SetBool(runningSlot_, "isRunning", false);
  randomPatrolPoint = Vec3(0);
}

void AnimalAI::Chase() {
  agent->speed = runSpeed;
  agent->SetDestination(target->position());
  animator->SetBool(runningSlot_, "isRunning", true);
  animator->SetBool(walkingSlot_, "isWalking", false);
  animator->SetBool(attackingSlot_, "isAttacking", false);
  randomPatrolPoint = Vec3(0);
}

void AnimalAI::FindPlayer() {
  agent->speed = walkSpeed;
  agent->SetDestination(target->position());
  animator->SetBool(walkingSlot_, "isWalking", true);
  animator->SetBool(runningSlot_, "isRunning", false);
  animator->SetBool(attackingSlot_, "isAttacking", false);
}

Vec3 AnimalAI::RandomPatrolPoint() const {
  RandomSource& random = world().random();
  const float x = patrolAreaOffset.x + random.Range(-patrolArea.x, patrolArea.x);
  const float z = patrolAreaOffset.y + random.Range(-patrolArea.y, patrolArea.y);
  return Vec3(x, 1, z);
}

Routine AnimalAI::PatrolPointRoutine() {
  // A fresh point every 7 s whatever the animal is doing; ends with the object's deactivation.
  while (true) {
    co_await Wait{kPatrolPointPeriod};
    randomPatrolPoint = RandomPatrolPoint();
  }
}

void AnimalAI::OnGetDamageReaction() {
  patrolRandomly = RollPatrolRandomly(world());
  if (targetDetectionRadius < kHurtRadiusLimit) targetDetectionRadius += kHurtRadiusGrowth;
  // Attackers turn on the player at once, even from beyond the (old) radius.
  if (!escapeFromPlayer && target && agent && animator) Chase();
}

void AnimalAI::ApplyDamage(float _amount) {
  const Vec3 self = transform().position();
  for (const Ref<Collider>& entry : damageableTargets) {
    Collider* collider = entry.Get();
    if (!collider) continue;  // destroyed since the bite began
    SceneObject& hit = collider->object();
    if (NpcDamage* npc = hit.GetComponentInParent<NpcDamage>()) {
      npc->TakeDamage(_amount, self, self, nullptr, false, false, nullptr, 0);
      return;
    }
    if (PlayerAvatar* player = hit.GetComponent<PlayerAvatar>()) {
      player->TakeHit(_amount, &transform(), false);
      return;
    }
  }
}

void AnimalAI::OnDisable() {
  if (SceneObject* marker = escapeTarget ? &escapeTarget->object() : nullptr) world().Destroy(*marker);
  escapeTarget.Reset();
  // When the whole scene unloads the wave goes with it: reporting would start the next level mid-unload.
  if (world().isUnloading()) return;
  AnimalRoster* spawner = FindObjectOfType<AnimalRoster>();
  if (!spawner) return;
  if (escapeFromPlayer)
    spawner->UpdateOthersList();
  else
    spawner->UpdateAttackersListOfCurrentWave();
}

void AnimalAI::Describe(Describer<AnimalAI>& d) {
  d.SetsAnimatorParameters(std::vector<std::string>{"isWalking", "isRunning", "isAttacking"});
  d.Field("escapeFromPlayer", &AnimalAI::escapeFromPlayer);
  d.Field("findPlayer", &AnimalAI::findPlayer);
  d.Field("walkSpeed", &AnimalAI::walkSpeed);
  d.Field("runSpeed", &AnimalAI::runSpeed);
  d.Field("minDistanceToAttack", &AnimalAI::minDistanceToAttack);
  d.Field("targetDetectionRadius", &AnimalAI::targetDetectionRadius);
  d.Field("patrolArea", &AnimalAI::patrolArea);
  d.Field("patrolAreaOffset", &AnimalAI::patrolAreaOffset);
  d.ReadOnly("patrolRandomly", &AnimalAI::patrolRandomly);
  d.ReadOnly("randomPatrolPoint", &AnimalAI::randomPatrolPoint);
  d.Field("detectionTransform", &AnimalAI::detectionTransform);
  d.Field("attackRadius", &AnimalAI::attackRadius);
  d.Field("whoIsTarget", &AnimalAI::whoIsTarget);
  d.Operation("UpdateStates", &AnimalAI::UpdateStates);
  d.Operation("OnGetDamageReaction", &AnimalAI::OnGetDamageReaction);
  d.Operation("ApplyDamage", &AnimalAI::ApplyDamage);
  d.Validate([](const AnimalAI& animal, LoadContext& ctx) {
    const SceneObject& self = animal.object();
    if (!self.GetComponent<NavAgent>()) ctx.Error("AnimalAI needs a NavAgent on '" + self.Path() + "'");
    if (!self.GetComponent<Animator>()) ctx.Error("AnimalAI needs an Animator on '" + self.Path() + "'");
    if (!self.GetComponent<AIHealthManager>())
      ctx.Error("AnimalAI needs an AIHealthManager on '" + self.Path() + "'");
    if (!animal.escapeFromPlayer && !animal.detectionTransform)
      ctx.Error("AnimalAI detectionTransform must name the centre of the attack sphere");
    const std::pair<const char*, float> distances[] = {
        {"walkSpeed", animal.walkSpeed},
        {"runSpeed", animal.runSpeed},
        {"attackRadius", animal.attackRadius},
        {"minDistanceToAttack", animal.minDistanceToAttack},
        {"targetDetectionRadius", animal.targetDetectionRadius}};
    for (const auto& [name, value] : distances)
      if (!(value >= 0))
        ctx.Error(std::string("AnimalAI ") + name + " must be 0 or more, got " + std::to_string(value));
  });
}

WF_REGISTER_COMPONENT(AnimalAI, Component)

}  // namespace wf
