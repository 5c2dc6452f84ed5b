/*
 * Decides each frame whom an NPC fights and whether it steps aside, chases, turns or fires. Update
 * drives it in a fixed order: leave the player's aim, refresh the target, check sight, then attack
 * or move. SetTarget caches the target's body, kind and eye height, which the sight and movement
 * steps rely on, so a target must be changed through it and not by writing currentTarget. An
 * attack is a coroutine, and while it runs Update turns the NPC instead of chasing. The movement
 * steps share lastDestination_ to avoid asking for the same path again.
 */
#include "platform/kit/NpcBrain.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/CreatureDamageReceiver.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/NpcGunner.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMaskCodec.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

namespace wf {

// One hook shared by all brains. While it is empty, every creature counts as alive.
std::function<bool(const SceneObject&)> NpcBrain::creatureAlive;

namespace {

bool Usable(const Transform* t) {
  return t && !t->object().destroyed() && t->object().activeInHierarchy();
}

// An object without NpcDamage counts as alive, since nothing here could report it dead.
bool NpcAlive(const SceneObject& o) {
  const NpcDamage* damage = o.GetComponent<NpcDamage>();
  return !damage || !damage->dead();
}

// Guards each animator write, so an empty or unknown parameter name just leaves that animation
// out.
bool HasParameter(Animator& animator, const std::string& name) {
  return !name.empty() && animator.controller && animator.controller->FindParameter(name) >= 0;
}

Animator* FindAnimatorBelow(const SceneObject& o) {
  return o.GetComponentInChildren<Animator>(true);
}

}  // namespace

void NpcBrain::Awake() {
  agent_ = GetComponent<NavAgent>();
  animator_ = FindAnimatorBelow(object());
}

// The started() guard leaves the first choice to Start, which must look up the player before
// ChooseTarget can consider it.
void NpcBrain::OnEnable() {
  // Hunting the gorilla comes first whenever the NPC (re)joins the fight.
  if (started()) ChooseTarget();
}

void NpcBrain::Start() {
  // References set in the scene win. The player must be resolved before its motor, which is looked
  // up on that object.
  if (!playerObject) playerObject = world().FindWithTag("Player");
  if (!playerMotor && playerObject) playerMotor = playerObject->GetComponent<PlayerMotor>();
  ChooseTarget();
}

void NpcBrain::OnDisable() {
  // This can cut ShootRoutine off at any of its waits, so the agent is halted here and the handle
  // cleared; attacking() is then false when the NPC is enabled again.
  StopAllRoutines();
  shooting_ = {};
  if (NavAgent* agent = agent_.Get(); agent && agent->isActiveAndEnabled()) agent->isStopped = true;
  SetRunning(false);
}

bool NpcBrain::attacking() const {
  return shooting_.IsRunning();
}

// --- Targets ----------------------------------------------------------------------------------------

void NpcBrain::ChooseTarget() {
  // The order below is the priority: a living gorilla, the nearest enemy, the player if hostile,
  // then nobody. The timer is set first so that a search that finds nothing also waits a full
  // interval before the next.
  nextSearchTime_ = world().time().time + retargetInterval;
  if (SceneObject* gorilla = world().FindWithTag("GorillaTarget");
      gorilla && (!creatureAlive || creatureAlive(*gorilla))) {
    SetTarget(&gorilla->transform());
    return;
  }
  if (Transform* enemy = FindNearestEnemy()) {
    SetTarget(enemy);
    return;
  }
  if (hostileToPlayer && playerObject && playerObject->activeInHierarchy()) {
    Transform* aim = &playerObject->transform();
    // The gunner tells the player apart from other targets by the lean pivot.
    if (playerMotor && playerMotor->leanPivot) aim = &playerMotor->leanPivot->transform();
    SetTarget(aim);
    return;
  }
  SetTarget(nullptr);
}

Transform* NpcBrain::FindNearestEnemy() const {
  const Vec3 here = transform().position();
  Transform* best = nullptr;
  // Starting at the radius makes it the limit for both loops below; a candidate exactly on it
  // still counts, and on a tie the later one wins.
  float bestDistance = creatureSearchRadius;
  auto consider = [&](Transform* t, const Vec3& at) {
    float d = glm::distance(here, at);
    if (d <= bestDistance) bestDistance = d, best = t;
  };
  // A radius of 0 switches off the search for rival NPCs as well as for creatures.
  if (creatureSearchRadius > 0) {
    for (Collider* c :
         Physics::OverlapSphere(here, creatureSearchRadius, creatureMask, QueryTriggers::Ignore)) {
      SceneObject& o = c->object();
      if (o.transform().IsChildOf(transform()) || &o.transform() == &transform()) continue;
      // NPC bodies are left to the second loop, which knows their team and whether they are dead.
      if (o.GetComponentInParent<NpcDamage>()) continue;
      if (playerObject && (&o == playerObject.Get() || o.transform().IsChildOf(playerObject->transform())))
        continue;
      SceneObject* creature = &o;
      // The life check asks about the object that holds the health, but the target stays the
      // collider's transform; SetTarget finds the body again from there.
      if (auto* health = o.GetComponentInParent<CreatureDamageReceiver>()) creature = &health->object();
      if (creatureAlive && !creatureAlive(*creature)) continue;
      // Measured to the collider's centre: with a radius of 20, a large creature that reaches into
      // the sphere but is centred 22 units away is passed over.
      consider(&c->transform(), c->bounds().center);
    }
    for (NpcBrain* other : FindObjectsOfType<NpcBrain>()) {
      // Brains of the same team never target each other.
      if (other == this || other->team == team || !NpcAlive(other->object())) continue;
      consider(&other->transform(), other->transform().position());
    }
  }
  return best;
}

void NpcBrain::SetTarget(Transform* target) {
  // Everything known about the former target is wiped, including where it was last seen. Until the
  // first sighting of the new one, Chase heads for its actual position.
  currentTarget = target;
  targetBrain = nullptr;
  targetBody_ = target;
  targetIsPlayer = false;
  targetInSight = false;
  hasLastSeen_ = false;
  targetEyeLevel = 0;
  if (!target) return;
  SceneObject* player = playerObject.Get();
  // The target may be the lean pivot below the player, so children count too. The body then goes
  // back to the root, from which the eye height is measured.
  if (player && (target == &player->transform() || target->IsChildOf(player->transform()))) {
    targetIsPlayer = true;
    targetBody_ = &player->transform();
    targetEyeLevel = playerMotor ? playerMotor->eyeHeight() : playerEyeLevel;
  } else if (NpcBrain* brain = target->object().GetComponentInParent<NpcBrain>()) {
    // Searching the parents lets any part of another NPC lead to its brain.
    targetBrain = brain;
    targetBody_ = &brain->transform();
    targetEyeLevel = brain->eyeLevel;
  } else {
    // The body is the object with the health, else the collider's rigidbody, else the target
    // itself. The eye level below is an offset from the target's origin: a collider centred at y
    // 3.2 on an origin at y 2 gives 1.2.
    if (auto* health = target->object().GetComponentInParent<CreatureDamageReceiver>())
      targetBody_ = &health->transform();
    else if (Collider* c = target->object().GetComponent<Collider>())
      if (Rigidbody* body = c->attachedRigidbody()) targetBody_ = &body->transform();
    // A creature is aimed at where its collider is, not where its origin sits.
    if (Collider* c = target->object().GetComponent<Collider>())
      targetEyeLevel = c->bounds().center.y - target->position().y;
  }
}

bool NpcBrain::TargetUsable() const {
  Transform* t = currentTarget.Get();
  if (!Usable(t)) return false;
  // Each kind of target has its own test of life: NpcDamage for another brain, PlayerAvatar for
  // the player, the creatureAlive hook for the rest. Where the component or hook is absent, the
  // target counts as alive.
  if (targetBrain && !NpcAlive(targetBrain->object())) return false;
  if (targetIsPlayer && playerObject)
    if (const PlayerAvatar* avatar = playerObject->GetComponent<PlayerAvatar>(); avatar && avatar->isDead())
      return false;
  if (!targetIsPlayer && !targetBrain && creatureAlive) {
    // Asks about the body, since the target may be only one collider of the creature.
    const Transform* body = targetBody_.Get();
    if (!creatureAlive(body ? body->object() : t->object())) return false;
  }
  return true;
}

Vec3 NpcBrain::TargetEyePoint() const {
  // Added to the root and not to the lean pivot, which already sits above the root and would raise
  // the point twice.
  if (targetIsPlayer && targetBody_) return targetBody_->position() + Vectors::up * targetEyeLevel;
  // Needs a live target: the pointer is used unchecked, so TargetUsable must have passed first, as
  // it has in CheckSight.
  const Transform* t = targetBrain ? targetBody_.Get() : currentTarget.Get();
  return t->position() + Vectors::up * targetEyeLevel;
}

bool NpcBrain::SameBody(const Transform& hit) const {
  const Transform* body = targetBody_.Get();
  const Transform* target = currentTarget.Get();
  // Accepts the body with everything below it, or the target's own transform.
  return (body && (&hit == body || hit.IsChildOf(*body))) || (target && &hit == target);
}

// --- Sight ------------------------------------------------------------------------------------------

bool NpcBrain::CheckSight() {
  targetInSight = false;
  if (!TargetUsable()) return false;
  // Read again at each check, because the value SetTarget stored goes stale when the player's eye
  // height changes.
  if (targetIsPlayer) targetEyeLevel = playerMotor ? playerMotor->eyeHeight() : playerEyeLevel;
  const Vec3 eye = transform().position() + Vectors::up * eyeLevel;
  const Vec3 goal = TargetEyePoint();
  const float distance = glm::distance(eye, goal);
  if (distance > sightRange) return false;
  bool seen = true;
  // At almost zero distance the ray has no direction, so the target simply counts as seen.
  if (distance > 1e-3f) {
    // Hits come nearest first, and the first one that is not the NPC itself decides: the target's
    // body means seen, anything else is cover. No hit at all also means seen.
    std::vector<RaycastHit> hits =
        Physics::RaycastAllByDistance(eye, goal - eye, distance, sightMask, QueryTriggers::Ignore);
    for (const RaycastHit& hit : hits) {
      const Transform& hitTransform = hit.collider ? hit.collider->transform() : *hit.transform;
      if (&hitTransform == &transform() || hitTransform.IsChildOf(transform())) continue;  // own body
      seen = SameBody(hitTransform);
      break;
    }
  }
  // A failed check leaves lastSeenTargetPoint alone, so Chase can still go to where the target was
  // last in view.
  if (seen) {
    targetInSight = true;
    hasLastSeen_ = true;
    // The gunner lifts its aim at the player by targetEyeLevel itself.
    lastSeenTargetPoint = targetIsPlayer ? targetBody_->position() : goal;
  }
  return seen;
}

// --- Behaviour --------------------------------------------------------------------------------------

// --- The player's line of fire ----------------------------------------------------------------------

namespace {
constexpr float kAimSpreadPerUnit = 0.05f;  // extra clearance per unit ahead of the player
constexpr float kAimStepMargin = 1.0f;      // units past the clearance an ally steps to
}  // namespace

// The player's aim in the ground plane: from the eye along the view. False without a player, or when
// the view points straight up or down.
bool NpcBrain::PlayerAim(Vec3& eye, Vec3& along) const {
  const SceneObject* player = playerObject.Get();
  if (!player || !player->activeInHierarchy()) return false;
  const Camera* camera = Camera::main();
  const Transform& view = camera ? camera->transform() : player->transform();
  eye = view.position();
  along = view.Forward();
  along.y = 0;
  // A vertical view leaves almost nothing in the ground plane, and normalizing that would divide
  // by about zero.
  if (glm::length(along) < 1e-3f) return false;
  along = glm::normalize(along);
  return true;
}

// How far `point` must move along `side` to leave the player's line of fire; 0 when it is clear.
float NpcBrain::AimLineOverlap(const Vec3& point, Vec3& side) const {
  Vec3 eye, along;
  // A clearance of 0 turns this avoidance off.
  if (!(aimLineClearance > 0) || !PlayerAim(eye, along)) return 0;
  Vec3 to = point - eye;
  to.y = 0;
  const float ahead = glm::dot(to, along);
  // Points behind the player or farther ahead than this NPC's sightRange are treated as clear.
  if (ahead <= 0 || ahead > sightRange) return 0;
  // The view turned a quarter to its right: (0, 0, 1) gives (1, 0, 0).
  const Vec3 right{along.z, 0, -along.x};
  const float across = glm::dot(to, right);
  // The lane widens with distance. With aimLineClearance 1, a point 10 ahead needs 1 + 10 * 0.05 =
  // 1.5; standing 0.4 to the right it overlaps by 1.1 and is sent further right.
  const float clearance = aimLineClearance + ahead * kAimSpreadPerUnit;
  if (std::abs(across) >= clearance) return 0;
  side = across >= 0 ? right : -right;
  return clearance - std::abs(across);
}

Vec3 NpcBrain::OutOfPlayerAim(const Vec3& point, float margin) const {
  Vec3 side{0};
  const float overlap = AimLineOverlap(point, side);
  // An overlap of 1.1 with a margin of 0.5 moves the point 1.1 + 1 + 0.5 = 2.6 sideways. A clear
  // point comes back unchanged, which Update relies on when it compares the result with its own
  // position.
  return overlap > 0 ? point + side * (overlap + kAimStepMargin + margin) : point;
}

// Whether the player stands within aimLineClearance of the line from this NPC to its target; `away`
// is then the sideways way off that line that leaves the player behind the NPC's shot.
bool NpcBrain::PlayerInOwnLineOfFire(Vec3& away) const {
  const SceneObject* player = playerObject.Get();
  const Transform* target = currentTarget.Get();
  // When the player is the target, standing in the line is the point of the shot, so the test does
  // not apply.
  if (!(aimLineClearance > 0) || targetIsPlayer || !player || !target || !player->activeInHierarchy())
    return false;
  const Vec3 from = transform().position();
  Vec3 line = target->position() - from, toPlayer = player->transform().position() - from;
  line.y = toPlayer.y = 0;
  const float length = glm::length(line);
  if (length < 1e-3f) return false;
  line /= length;
  const float ahead = glm::dot(toPlayer, line);
  // A player behind the NPC or beyond the target is not between them.
  if (ahead <= 0 || ahead >= length) return false;
  const Vec3 right{line.z, 0, -line.x};
  const float across = glm::dot(toPlayer, right);
  if (std::abs(across) >= aimLineClearance) return false;
  // Opposite to the player's side: with the player 0.3 to the right of the line, the NPC steps
  // left.
  away = across >= 0 ? -right : right;
  return true;
}

void NpcBrain::Update() {
  if (const NpcDamage* damage = GetComponent<NpcDamage>(); damage && damage->dead()) return;
  // Standing in the player's line of fire comes first: the player is about to shoot along it.
  if (NavAgent* agent = agent_.Get(); agent && agent->isActiveAndEnabled()) {
    const Vec3 here = transform().position();
    // Past the agent's stopping distance, so it does not halt on the line's edge.
    if (const Vec3 aside = OutOfPlayerAim(here, agent->stoppingDistance); aside != here) {
      // Retargeting and sight are skipped this frame, but a ShootRoutine already started goes on
      // running.
      agent->isStopped = false;
      agent->speed = runSpeed;
      if (!agent->hasPath() || glm::distance(aside, lastDestination_) > 0.5f) {
        agent->SetDestination(aside);
        lastDestination_ = aside;
      }
      SetRunning(true);
      return;
    }
  }
  if (!TargetUsable()) {
    // Clears the cached facts along with the target. The NPC may then idle until the search timer
    // allows a new choice.
    if (currentTarget) SetTarget(nullptr);
    if (world().time().time >= nextSearchTime_) ChooseTarget();
  } else if (world().time().time >= nextSearchTime_) {
    // A gorilla that turns up takes precedence over whatever else the NPC was fighting.
    nextSearchTime_ = world().time().time + retargetInterval;
    // While the current target is usable only the gorilla is looked for; a nearer enemy does not
    // replace it.
    SceneObject* gorilla = world().FindWithTag("GorillaTarget");
    // Setting the same gorilla again would erase its last seen point, so it is left alone when
    // already targeted.
    if (gorilla && &gorilla->transform() != currentTarget.Get() &&
        (!creatureAlive || creatureAlive(*gorilla)))
      SetTarget(&gorilla->transform());
  }
  if (!currentTarget) {
    Idle();
    return;
  }
  CheckSight();
  // The routine itself does not turn the NPC; it depends on this call each frame to bring the
  // target into the fire arc.
  if (attacking()) {
    FaceTarget(Time::deltaTime());
    return;
  }
  // Measured between origins, unlike sightRange, which is compared with the distance from eye to
  // eye.
  const float distance = glm::distance(transform().position(), currentTarget->position());
  if (targetInSight && distance <= attackRange) {
    // The player between this NPC and its target: move aside for a clear shot instead of firing.
    if (Vec3 away; PlayerInOwnLineOfFire(away)) {
      // Without a usable agent the NPC cannot step aside and just holds its fire.
      if (NavAgent* agent = agent_.Get(); agent && agent->isActiveAndEnabled()) {
        // The stopping distance is added so that the agent halts clear of the line: 1 clearance, 1
        // margin and 0.5 stopping distance make a step of 2.5.
        const Vec3 aside =
            transform().position() + away * (aimLineClearance + kAimStepMargin + agent->stoppingDistance);
        MoveTo(*agent, aside, runSpeed);
        SetRunning(true);
      }
      return;
    }
    shooting_ = StartRoutine(ShootRoutine(), "Shoot");
    return;
  }
  // Reached when the target is out of sight or out of attack range.
  Chase();
}

// A new path only when the goal moved by more than half a metre: asking every frame would restart the
// agent's path search each time.
void NpcBrain::MoveTo(NavAgent& agent, const Vec3& goal, float speed) {
  // Written on every call, so a change of speed takes effect even when the path is kept.
  agent.isStopped = false;
  agent.speed = speed;
  if (!agent.hasPath() || glm::distance(goal, lastDestination_) > 0.5f) {
    agent.SetDestination(goal);
    lastDestination_ = goal;
  }
}

void NpcBrain::Chase() {
  NavAgent* agent = agent_.Get();
  if (!agent || !agent->isActiveAndEnabled()) return;
  // The goal itself is shifted out of the player's aim, or the NPC would walk into the lane and
  // have to step out again.
  const Vec3 goal = OutOfPlayerAim(hasLastSeen_ ? lastSeenTargetPoint : currentTarget->position());
  MoveTo(*agent, goal, runSpeed);
  // The run animation ends once the agent is within 0.1 of its stopping distance, even if the
  // target has not been found there.
  SetRunning(agent->hasPath() && agent->remainingDistance() > agent->stoppingDistance + 0.1f);
}

void NpcBrain::Idle() {
  NavAgent* agent = agent_.Get();
  if (!agent || !agent->isActiveAndEnabled()) return;
  SceneObject* player = playerObject.Get();
  if (followPlayer && player && player->activeInHierarchy()) {
    const Vec3 goal = player->transform().position();
    if (glm::distance(transform().position(), goal) > followDistance) {
      MoveTo(*agent, goal, walkSpeed);
      // Set although the speed is walkSpeed: runBool is the one movement parameter this class
      // drives.
      SetRunning(true);
      return;
    }
  }
  agent->isStopped = true;
  SetRunning(false);
}

void NpcBrain::FaceTarget(float dt) {
  if (!currentTarget) return;
  Vec3 to = currentTarget->position() - transform().position();
  to.y = 0;
  // A target straight above or below gives no heading to turn to.
  if (glm::length(to) < 1e-3f) return;
  const float yaw = transform().eulerAngles().y;
  // Yaw in degrees, counted from +z towards +x, hence x before z: a target along +x gives 90.
  const float heading = std::atan2(to.x, to.z) * 57.2957795f;
  const float step = turnSpeed * dt;
  // Turns the short way round, at most one step per call. From yaw 350 to heading 10 the
  // difference is +20; with turnSpeed 360 and dt 0.02 the step is 7.2, giving 357.2.
  const float turned = yaw + std::clamp(DeltaAngle(yaw, heading), -step, step);
  transform().SetRotation(AngleAxis(turned, Vectors::up));
}

bool NpcBrain::FacingTarget() const {
  if (!currentTarget) return false;
  Vec3 to = currentTarget->position() - transform().position();
  to.y = 0;
  // With no horizontal direction to compare, the target counts as faced; otherwise the shot would
  // be held.
  if (glm::length(to) < 1e-3f) return true;
  Vec3 facing = transform().Forward();
  facing.y = 0;
  // fireArc applies to each side, so 10 accepts a target up to 10 degrees left or right.
  return AngleBetween(facing, to) <= fireArc;
}

void NpcBrain::SetRunning(bool running) {
  // The animator is written only on a change, which lets callers repeat the same state every
  // frame.
  if (running == running_) return;
  running_ = running;
  if (Animator* animator = animator_.Get(); animator && HasParameter(*animator, runBool))
    animator->SetBool(runBool, running);
}

Routine NpcBrain::ShootRoutine() {
  // Counts attacks begun, including those whose shot is held back further down.
  ++attacksStarted;
  if (NavAgent* agent = agent_.Get(); agent && agent->isActiveAndEnabled()) agent->isStopped = true;
  SetRunning(false);
  if (Animator* animator = animator_.Get()) {
    if (HasParameter(*animator, attackTrigger)) animator->SetTrigger(attackTrigger);
    if (HasParameter(*animator, attackBool)) animator->SetBool(attackBool, true);
  }
  // The attack animation is already playing during this delay, so shotDelay sets how far into it
  // the shot comes.
  Wait aim{shotDelay};
  co_await aim;
  // A target that came from behind needs the turn finished first, or the shots would leave the gun
  // sideways.
  for (float waited = 0; waited < turnWait && currentTarget && !FacingTarget(); waited += Time::deltaTime()) {
    // Update's FaceTarget does the turning between these frames. The wait ends when the target is
    // faced, lost, or turnWait has run out.
    NextFrame turning;
    co_await turning;
  }
  // Held when the player stepped into the line meanwhile, or the target is still off to the side.
  Vec3 away;
  // Each condition is tested afresh because the waits above gave the scene time to change. A held
  // shot still goes through the pause below.
  if (NpcGunner* gunner = GetComponent<NpcGunner>();
      gunner && currentTarget && FacingTarget() && !PlayerInOwnLineOfFire(away))
    gunner->Fire();
  // The handle keeps running here, so attacking() blocks the next attack: a delay of 0.3 and a
  // pause of 1.2 put at least 1.5 seconds between shots.
  Wait pause{attackPause};
  co_await pause;
  // The Refs are read again after each wait, since the components may have gone in the meantime.
  if (Animator* animator = animator_.Get(); animator && HasParameter(*animator, attackBool))
    animator->SetBool(attackBool, false);
  if (NavAgent* agent = agent_.Get(); agent && agent->isActiveAndEnabled()) agent->isStopped = false;
}

void NpcBrain::Describe(Describer<NpcBrain>& d) {
  // These are the three names SetRunning and ShootRoutine write; another animator parameter would
  // belong here too.
  d.SetsAnimatorParameters(
      std::function<std::vector<std::string>(const NpcBrain&)>([](const NpcBrain& brain) {
        return std::vector<std::string>{brain.runBool, brain.attackTrigger, brain.attackBool};
      }));
  d.Field("playerObject", &NpcBrain::playerObject);
  d.Field("playerMotor", &NpcBrain::playerMotor);
  d.Field("sightMask", &NpcBrain::sightMask);
  d.Field("eyeLevel", &NpcBrain::eyeLevel);
  d.Field("playerEyeLevel", &NpcBrain::playerEyeLevel);
  d.Field("sightRange", &NpcBrain::sightRange);
  d.Field("attackRange", &NpcBrain::attackRange);
  d.Field("shotDelay", &NpcBrain::shotDelay);
  d.Field("attackPause", &NpcBrain::attackPause);
  d.Field("runSpeed", &NpcBrain::runSpeed);
  d.Field("walkSpeed", &NpcBrain::walkSpeed);
  d.Field("followDistance", &NpcBrain::followDistance);
  d.Field("turnSpeed", &NpcBrain::turnSpeed);
  d.Field("fireArc", &NpcBrain::fireArc);
  d.Field("turnWait", &NpcBrain::turnWait);
  d.Field("retargetInterval", &NpcBrain::retargetInterval);
  d.Field("creatureSearchRadius", &NpcBrain::creatureSearchRadius);
  d.Field("creatureMask", &NpcBrain::creatureMask);
  d.Field("team", &NpcBrain::team);
  d.Field("hostileToPlayer", &NpcBrain::hostileToPlayer);
  d.Field("followPlayer", &NpcBrain::followPlayer);
  d.Field("aimLineClearance", &NpcBrain::aimLineClearance);
  d.Field("attackTrigger", &NpcBrain::attackTrigger);
  d.Field("attackBool", &NpcBrain::attackBool);
  d.Field("runBool", &NpcBrain::runBool);
  // Read only because SetTarget and CheckSight keep these values consistent with each other.
  d.ReadOnly("currentTarget", &NpcBrain::currentTarget);
  d.ReadOnly("targetBrain", &NpcBrain::targetBrain);
  d.ReadOnly("lastSeenTargetPoint", &NpcBrain::lastSeenTargetPoint);
  d.ReadOnly("targetEyeLevel", &NpcBrain::targetEyeLevel);
  d.ReadOnly("targetInSight", &NpcBrain::targetInSight);
  d.ReadOnly("targetIsPlayer", &NpcBrain::targetIsPlayer);
  d.ReadOnly("attacksStarted", &NpcBrain::attacksStarted);
  d.Operation("ChooseTarget", &NpcBrain::ChooseTarget);
  // Written as negated comparisons so that NaN fails as well.
  d.Validate([](const NpcBrain& b, LoadContext& ctx) {
    auto positive = [&ctx](const char* name, float v) {
      if (!(v > 0)) ctx.Error(std::string(name) + " must be above 0, got " + std::to_string(v));
    };
    auto nonNegative = [&ctx](const char* name, float v) {
      if (!(v >= 0)) ctx.Error(std::string(name) + " must be 0 or more, got " + std::to_string(v));
    };
    positive("sightRange", b.sightRange);
    positive("attackRange", b.attackRange);
    positive("runSpeed", b.runSpeed);
    positive("walkSpeed", b.walkSpeed);
    positive("turnSpeed", b.turnSpeed);
    // The angle between two directions lies within 0..180, so a larger arc would mean nothing
    // more.
    if (!(b.fireArc >= 0 && b.fireArc <= 180))
      ctx.Error("fireArc must be 0..180, got " + std::to_string(b.fireArc));
    nonNegative("turnWait", b.turnWait);
    nonNegative("aimLineClearance", b.aimLineClearance);
    positive("retargetInterval", b.retargetInterval);
    nonNegative("eyeLevel", b.eyeLevel);
    nonNegative("shotDelay", b.shotDelay);
    nonNegative("attackPause", b.attackPause);
    nonNegative("creatureSearchRadius", b.creatureSearchRadius);
    // With no layers the sight ray hits nothing, and CheckSight takes that as a clear view.
    if (b.sightMask.value == 0) ctx.Error("sightMask is empty: the NPC would see through everything");
    // The movement steps skip a missing agent silently, so the NPC would stand still without any
    // other sign.
    if (!b.object().GetComponent<NavAgent>())
      ctx.Error("object '" + b.object().Path() + "' has an NpcBrain but no NavAgent");
  });
}

WF_REGISTER_COMPONENT(NpcBrain, Component)

}  // namespace wf
