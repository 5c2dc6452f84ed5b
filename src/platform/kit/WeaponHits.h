// WeaponHits: what one hit of the player's weapons does to what it hits. WeaponItem runs it for every
// ray hit of a shot or a melee strike, Grenade for every collider inside its blast.
//
// In order: the kit's NPC damage (NpcDamage on the hit object or an ancestor) or, failing that, a
// damageable prop (any described component of the hit object with a ReceiveDamage(float) operation);
// then the creature rule: layer 13 -> the nearest CreatureDamageReceiver on the object or its
// ancestors, layer 23 -> one on the object itself, with "hit" written to the debug log and the damage
// truncated toward zero; then a push on the hit physics body. A player's hit that reached creature
// health while the creature was alive is told to every PlayerHitListener, with whether it killed; shots
// into a body are not.
#pragma once

#include "platform/core/Math.h"

namespace wf {

class Collider;
class Transform;

struct WeaponHit {
  Collider* collider = nullptr;   // what was hit (required)
  Vec3 point{0};                  // world hit point
  Vec3 direction{0, 0, 1};        // direction of the shot or away from the blast, unit
  Vec3 attackerPosition{0};       // where the shot came from
  Transform* attacker = nullptr;  // the player's root transform, or null
  float damage = 0;               // hit points; creatures get it truncated toward zero
  float bodyForce = 0;            // impulse on the hit physics body, kg*m/s, >= 0
  bool fromPlayer = true;
  bool melee = false;
  bool explosion = false;
};

// What a hit reached, for effects and tests.
struct WeaponHitResult {
  bool npc = false;       // an NpcDamage took it
  bool prop = false;      // a prop's ReceiveDamage took it
  bool creature = false;  // a CreatureDamageReceiver took it
  bool pushedBody = false;
};

namespace WeaponHits {
// Layers whose colliders reach creature health.
inline constexpr int kNpcCreatureLayer = 13;  // searched upward from the hit object
inline constexpr int kCreatureLayer = 23;     // the hit object itself only

WeaponHitResult Apply(const WeaponHit& hit);
// The creature rule alone (used by Apply; exposed for callers that did their own NPC/prop handling).
struct CreatureHitOutcome {
  bool wasAlive = false;  // the creature was alive when the hit came
  bool killed = false;    // this hit took it from alive to dead
};
// `outcome`, when given, says what the hit did to a creature it reached.
bool DamageCreature(Collider& collider, float damage, CreatureHitOutcome* outcome = nullptr);
}  // namespace WeaponHits

}  // namespace wf
