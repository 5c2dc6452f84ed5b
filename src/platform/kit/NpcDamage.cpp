/*
 * Turns hits on an NPC into lost hit points and, once, into a ragdoll with its gun dropped. Damage
 * goes through TakeDamage, which calls DieFrom when the points run out; Die goes there directly.
 * The flag dead_ keeps that sequence from starting twice, while dying_ marks the stretch before
 * the body is limp. Push then serves both the fatal blow and later hits on the corpse.
 */
#include "platform/kit/NpcDamage.h"

#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/Asset.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/NpcBrain.h"
#include "platform/kit/NpcDeathHook.h"
#include "platform/kit/NpcGunHold.h"
#include "platform/kit/NpcGunner.h"
#include "platform/kit/Ragdoll.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

// Puts a Ragdoll on the object when none was set up there, so the body exists before the first
// hit; DieFrom adds one again if it has gone by then.
void NpcDamage::Awake() {
  if (!GetComponent<Ragdoll>()) object().AddComponent<Ragdoll>();
}

Ragdoll* NpcDamage::ragdoll() const {
  return GetComponent<Ragdoll>();
}

void NpcDamage::TakeDamage(float damage, Vec3 direction, Vec3 attackerPosition, Transform* attacker,
                           bool fromPlayer, bool explosion, Rigidbody* hitBody, float bodyForce) {
  // A hit on a dead NPC leaves hitPoints, lastAttacker_ and lastHitFromPlayer_ as the last hit in
  // life set them. During the hooks even the push is dropped, as the bones are not limp yet.
  if (dead_) {
    // Already a ragdoll (or dying): only the push.
    if (!dying_) Push(direction, attackerPosition, explosion, hitBody, bodyForce);
    return;
  }
  lastAttacker_ = attacker;
  lastHitFromPlayer_ = fromPlayer;
  // Negative damage does not heal. From 100 points, a hit of 60 leaves 40; a second gives -20,
  // which DieFrom sets to 0.
  if (damage > 0) hitPoints -= damage;
  if (hitPoints <= 0) DieFrom(direction, attackerPosition, explosion, hitBody, bodyForce);
}

// Passing through TakeDamage, this also resets the last attacker to null, whereas Die leaves it as
// it was.
void NpcDamage::Damage(float amount) {
  TakeDamage(amount, Vec3(0), transform().position(), nullptr, false, false, nullptr, 0);
}

void NpcDamage::Die() {
  if (dead_) return;
  DieFrom(Vec3(0), transform().position(), false, nullptr, 0);
}

void NpcDamage::DieFrom(const Vec3& direction, const Vec3& attackerPosition, bool explosion,
                        Rigidbody* hitBody, float bodyForce) {
  hitPoints = 0;
  // NpcGunHold::OnDisable reads this flag too: set before the hold is switched off, it keeps the
  // arms in their pose instead of returning them to rest.
  dead_ = true;  // before the hooks: damage dealt from inside a hook must not kill twice
  dying_ = true;
  Ref<Rigidbody> hit = hitBody;  // a hook may destroy things; keep the body weakly

  // The game's hooks see the NPC as it stood when the fatal hit landed.
  NpcDeathHooks::Run(*this);

  // Nothing may move the bones from now on but physics.
  for (NavAgent* agent : object().GetComponentsInChildren<NavAgent>(true))
    agent->SetEnabled(false);
  for (Animator* animator : object().GetComponentsInChildren<Animator>(true))
    animator->SetEnabled(false);
  for (NpcBrain* brain : object().GetComponents<NpcBrain>())
    brain->SetEnabled(false);
  for (NpcGunner* gunner : object().GetComponents<NpcGunner>())
    gunner->SetEnabled(false);
  // Nor its arms, which held the gun (dropped below).
  for (NpcGunHold* hold : object().GetComponents<NpcGunHold>())
    hold->SetEnabled(false);

  Ragdoll* body = ragdoll();
  if (!body) body = &object().AddComponent<Ragdoll>();
  body->GoLimp();
  // Cleared only after GoLimp, so a hit dealt from an onDie handler can already push the ragdoll.
  dying_ = false;
  Push(direction, attackerPosition, explosion, hit.Get(), bodyForce);

  DropGun();
  onDie.Invoke();
}

void NpcDamage::Push(const Vec3& direction, const Vec3& attackerPosition, bool explosion, Rigidbody* hitBody,
                     float bodyForce) {
  Ragdoll* body = ragdoll();
  if (!body || !body->limp() || !(bodyForce > 0)) return;
  std::vector<Rigidbody*> bodies = body->bodies();
  if (bodies.empty()) return;
  if (explosion) {
    // The impulse is shared out by mass, so before falloff each bone gains the same speed: a force
    // of 200 on bodies of 10 and 30 kg gives them 50 and 150, 5 units/s each.
    float total = 0;
    for (Rigidbody* b : bodies)
      total += b->mass;
    for (Rigidbody* b : bodies)
      b->AddExplosionForce(bodyForce * b->mass / std::max(total, 1e-4f), attackerPosition, explosionRadius,
                           explosionUpwardsModifier, ForceMode::Impulse);
    return;
  }
  Vec3 dir = direction;
  // Normalizing a zero vector would give NaN, so a missing direction falls back to attacker
  // towards NPC, and to the NPC's forward when both stand at one point.
  if (glm::length(dir) < 1e-4f) dir = transform().position() - attackerPosition;
  if (glm::length(dir) < 1e-4f) dir = transform().Forward();
  dir = glm::normalize(dir);
  // A hit body that is not part of this ragdoll gives way to the hips, or to the first body if
  // there are none.
  Rigidbody* target = body->Owns(hitBody) ? hitBody : body->BodyOf(HumanBone::Hips);
  if (!target) target = bodies.front();
  target->AddForce(dir * bodyForce, ForceMode::Impulse);
}

void NpcDamage::DropGun() {
  Transform* gun = heldGun.Get();
  // Without a held gun nothing is dropped, even with a template set, since its pose places the new
  // one; without a template the held gun is still hidden.
  if (!gun) return;
  if (droppedGunTemplate) droppedGun_ = &Instantiate(*droppedGunTemplate, gun->position(), gun->rotation());
  gun->object().SetActive(false);
}

void NpcDamage::Describe(Describer<NpcDamage>& d) {
  d.Field("hitPoints", &NpcDamage::hitPoints);
  d.Field("droppedGunTemplate", &NpcDamage::droppedGunTemplate);
  d.Field("heldGun", &NpcDamage::heldGun);
  d.Field("explosionRadius", &NpcDamage::explosionRadius);
  d.Field("explosionUpwardsModifier", &NpcDamage::explosionUpwardsModifier);
  d.Field("onDie", &NpcDamage::onDie);
  d.ReadOnly("dead", &NpcDamage::dead_);
  d.Operation("Damage", &NpcDamage::Damage);
  d.Operation("Die", &NpcDamage::Die);
  d.Validate([](const NpcDamage& npc, LoadContext& ctx) {
    // Negated so that NaN is rejected as well.
    if (!(npc.hitPoints > 0)) ctx.Error("hitPoints must be above 0, got " + std::to_string(npc.hitPoints));
    if (!(npc.explosionRadius > 0))
      ctx.Error("explosionRadius must be above 0, got " + std::to_string(npc.explosionRadius));
    // The gorillas seize NPCs by this bone; without it a seized NPC would hang from nothing.
    if (!Ragdoll::FindBone(npc.object(), HumanBone::LeftLowerLeg))
      ctx.Error("the NPC's skeleton under '" + npc.object().Path() +
                "' has no LeftLowerLeg bone (expected a descendant object named LeftLowerLeg, or an Animator "
                "bone binding for it)");
  });
}

WF_REGISTER_COMPONENT(NpcDamage, Component)

}  // namespace wf
