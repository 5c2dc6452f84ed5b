/*
 * Turns one hit into damage and a push. Apply gives the hit to an NpcDamage or, failing that, a
 * Damageable, then runs DamageCreature on the same collider, so one hit can reach both a prop and
 * creature health. The player-hit listeners are told next and the push comes last. Damage handlers
 * can remove what was hit, so collider and body are held through Ref and tested again before later
 * use.
 */
#include "platform/kit/WeaponHits.h"

#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/CreatureDamageReceiver.h"
#include "platform/kit/Damageable.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerHitListener.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

namespace WeaponHits {

bool DamageCreature(Collider& collider, float damage, CreatureHitOutcome* outcome) {
  SceneObject& object = collider.object();
  CreatureDamageReceiver* receiver = nullptr;
  if (object.layer() == kNpcCreatureLayer)
    receiver = object.GetComponentInParent<CreatureDamageReceiver>();
  else if (object.layer() == kCreatureLayer)
    receiver = object.GetComponent<CreatureDamageReceiver>();
  if (!receiver) return false;
  Debug::Log("hit");
  // Read before the damage lands: a kill means alive before and dead after, so hitting a corpse
  // reports false for both.
  const bool wasAlive = receiver->IsAlive();
  // Creature health is whole hit points: 37.9 passes 37, 0.5 passes 0 (still a hit).
  receiver->GetDamage(static_cast<int>(std::trunc(damage)));
  if (outcome) *outcome = CreatureHitOutcome{wasAlive, wasAlive && !receiver->IsAlive()};
  return true;
}

WeaponHitResult Apply(const WeaponHit& hit) {
  WeaponHitResult result;
  if (!hit.collider) return result;
  // Damage handlers may change the scene (a death turns an NPC into a ragdoll); re-check between steps.
  Ref<Collider> collider(hit.collider);
  Rigidbody* body = hit.collider->attachedRigidbody();
  Ref<Rigidbody> bodyRef(body);
  if (NpcDamage* npc = hit.collider->object().GetComponentInParent<NpcDamage>()) {
    // An explosion passes a force of 0, and the push at the end skips NPCs too, so bodyForce from
    // a blast never reaches one here.
    npc->TakeDamage(hit.damage, hit.direction, hit.attackerPosition, hit.attacker, hit.fromPlayer,
                    hit.explosion, body, hit.explosion ? 0.0f : hit.bodyForce);
    result.npc = true;
  } else if (Damageable* prop = hit.collider->object().GetComponentInParent<Damageable>()) {
    prop->ReceiveDamage(hit.damage);
    result.prop = true;
  }
  // With the collider gone the creature step and the push are dropped, but the result still
  // reports the NPC or prop that was hit.
  if (!collider) return result;
  World& world = collider->object().world();
  CreatureHitOutcome outcome;
  result.creature = DamageCreature(*collider, hit.damage, &outcome);
  if (result.creature && hit.fromPlayer && outcome.wasAlive)
    for (PlayerHitListener* listener : world.FindObjectsOfType<PlayerHitListener>())
      listener->OnPlayerHitCreature(outcome.killed);
  // NpcDamage pushes its own bones; everything else that moves gets the shot's push here.
  if (!result.npc && hit.bodyForce > 0 && bodyRef && !bodyRef->isKinematic) {
    bodyRef->AddForceAtPosition(Normalized(hit.direction) * hit.bodyForce, hit.point, ForceMode::Impulse);
    result.pushedBody = true;
  }
  return result;
}

}  // namespace WeaponHits

}  // namespace wf
