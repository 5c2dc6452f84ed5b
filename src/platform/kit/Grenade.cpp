/*
 * Waits out a fuse in a coroutine, then turns its end, or a direct call to Explode, into one
 * blast. The blast makes two passes over the same sphere: the first sends damage through
 * WeaponHits once per target, the second queries physics afresh and gives loose bodies an impulse.
 * Light and sound then go on a separate short-lived object, because the grenade destroys its own
 * object as the last step.
 */
#include "platform/kit/Grenade.h"

#include <algorithm>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/CreatureDamageReceiver.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/WeaponFx.h"
#include "platform/kit/WeaponHits.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

void Grenade::Start() {
  StartRoutine(Fuse(), "Fuse");
}

Routine Grenade::Fuse() {
  Wait fuse{fuseTime};
  co_await fuse;
  // Explode may already have run through its operation while the fuse burned; the exploded flag
  // makes this call return at once.
  Explode();
}

namespace {
// What one blast hit stands for: an NPC (all its bones), a creature reached upward from layer 13, or
// the collider's own object. A multi-collider target is hurt once.
const Object* DamageKey(Collider& collider) {
  // The result serves only as an identity to compare, so pointers to three different classes can
  // share one list.
  SceneObject& object = collider.object();
  if (NpcDamage* npc = object.GetComponentInParent<NpcDamage>()) return npc;
  // On other layers a creature's colliders are keyed by their own objects, so two child objects
  // there count as two targets.
  if (object.layer() == WeaponHits::kNpcCreatureLayer)
    if (auto* creature = object.GetComponentInParent<CreatureDamageReceiver>()) return creature;
  return &object;
}
}  // namespace

void Grenade::Explode() {
  if (exploded) return;
  // Set before any damage goes out, so a hit that leads back to this grenade cannot start a second
  // blast.
  exploded = true;
  Vec3 centre = transform().position();
  Transform* self = &transform();

  // Damage first: a fatal blast turns an NPC into a ragdoll, whose bones the push below then throws.
  std::vector<Ref<Collider>> inBlast;
  // Held as Refs because damaging one target can destroy colliders later in the list; the null
  // check in the loop skips those.
  for (Collider* c : Physics::OverlapSphere(centre, blastRadius, kAllLayers, QueryTriggers::Ignore))
    if (!c->transform().IsChildOf(*self)) inBlast.emplace_back(c);
  std::vector<const Object*> damaged;
  for (const Ref<Collider>& ref : inBlast) {
    Collider* c = ref.Get();
    if (!c) continue;
    const Object* key = DamageKey(*c);
    // The first collider listed for a target supplies its hit point and distance; its later ones
    // are skipped.
    if (std::find(damaged.begin(), damaged.end(), key) != damaged.end()) continue;
    damaged.push_back(key);
    Vec3 point = c->ClosestPoint(centre);
    float distance = Distance(centre, point);
    WeaponHit hit;
    hit.collider = c;
    hit.point = point;
    // When the centre lies inside the collider the distance is about 0 and dividing by it would
    // give no usable direction, so up stands in.
    hit.direction = distance > 1e-4f ? (point - centre) / distance : Vectors::up;
    hit.attackerPosition = centre;
    hit.attacker = thrower.Get();
    // With damage 120 and radius 6, a point 3 units away takes 120 * (1 - 0.5 * 0.5) = 90, and one
    // at the edge takes 60.
    hit.damage = blastDamage * (1.0f - 0.5f * Clamp01(distance / blastRadius));
    hit.fromPlayer = fromPlayer;
    hit.explosion = true;
    WeaponHits::Apply(hit);
    ++objectsDamaged;
    // The Ref is tested again because Apply may just have destroyed the collider.
    if (fx && ref) fx->SpawnImpact(ref.Get(), point, !fromPlayer, false, hit.direction);
  }

  std::vector<Rigidbody*> pushed;
  // A new query, not inBlast: the damage may have added or freed bodies since the first one.
  for (Collider* c : Physics::OverlapSphere(centre, blastRadius, kAllLayers, QueryTriggers::Ignore)) {
    Rigidbody* body = c->attachedRigidbody();
    if (!body || body->isKinematic || body->transform().IsChildOf(*self)) continue;
    // Several colliders can share one body, which would otherwise get the full impulse once for
    // each.
    if (std::find(pushed.begin(), pushed.end(), body) != pushed.end()) continue;
    pushed.push_back(body);
    body->AddExplosionForce(blastForce, centre, blastRadius, upwardsModifier, ForceMode::Impulse);
  }
  bodiesPushed = static_cast<int>(pushed.size());

  // The fireball is the effects' (growing and fading); without them, a plain flash. The flash and the
  // bang outlive the grenade on an object of their own.
  WeaponFx* effects = fx ? fx.Get() : FindObjectOfType<WeaponFx>();
  if (effects) effects->SpawnBlast(centre, blastRadius);
  SceneObject& blast = world().CreateObject("Explosion");
  blast.SetLayer(2);
  blast.transform().SetPosition(centre);
  if (!effects) {
    auto& flash = blast.AddComponent<MeshRenderer>();
    flash.shape = MeshShape::Sphere;
    flash.size = Vec3(blastRadius * 0.5f);
    flash.color = Color{1, 0.6f, 0.2f, 1};
    flash.emissive = true;
  }
  if (explosionSound) {
    auto& source = blast.AddComponent<AudioSource>();
    source.spatialBlend = 1;
    source.PlayOneShot(explosionSound);
  }
  world().Destroy(blast, 3.0f);
  world().Destroy(object());
}

void Grenade::Describe(Describer<Grenade>& d) {
  d.Field("fuseTime", &Grenade::fuseTime);
  d.Field("blastRadius", &Grenade::blastRadius);
  d.Field("blastDamage", &Grenade::blastDamage);
  d.Field("blastForce", &Grenade::blastForce);
  d.Field("upwardsModifier", &Grenade::upwardsModifier);
  d.Field("fromPlayer", &Grenade::fromPlayer);
  d.Field("explosionSound", &Grenade::explosionSound);
  d.Field("thrower", &Grenade::thrower);
  d.Field("fx", &Grenade::fx);
  d.ReadOnly("exploded", &Grenade::exploded);
  d.ReadOnly("objectsDamaged", &Grenade::objectsDamaged);
  d.ReadOnly("bodiesPushed", &Grenade::bodiesPushed);
  d.Operation("Explode", &Grenade::Explode);
  // The negated comparisons also reject NaN. A radius of 0 would make the damage falloff divide by
  // zero.
  d.Validate([](const Grenade& g, LoadContext& ctx) {
    if (!(g.fuseTime >= 0))
      ctx.Error("Grenade fuseTime must be 0 or more seconds, got " + std::to_string(g.fuseTime));
    if (!(g.blastRadius > 0))
      ctx.Error("Grenade blastRadius must be above 0, got " + std::to_string(g.blastRadius));
    if (!(g.blastForce >= 0))
      ctx.Error("Grenade blastForce must be 0 or more, got " + std::to_string(g.blastForce));
  });
}

WF_REGISTER_COMPONENT(Grenade, Component)

}  // namespace wf
