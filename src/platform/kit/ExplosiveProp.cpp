/*
 * Resolves a blast in two passes: it collects what the sphere touches, then pushes bodies and
 * deals damage that falls off with distance. An exploding prop marks itself exploded, then goes
 * through GoOff, which runs Detonate, creates the effect, calls the listeners and deactivates the
 * object. Damage to another explosive prop can start its blast inside the first one, so the
 * exploded flag is what ends such chains.
 */
#include "platform/kit/ExplosiveProp.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/WeaponFx.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

void ExplosionSettings::Describe(Describer<ExplosionSettings>& d) {
  d.Field("radius", &ExplosionSettings::radius);
  d.Field("damage", &ExplosionSettings::damage);
  d.Field("force", &ExplosionSettings::force);
  d.Field("upwardsModifier", &ExplosionSettings::upwardsModifier);
  d.Field("fromPlayer", &ExplosionSettings::fromPlayer);
  // The checks are negated comparisons, so a NaN setting is reported too.
  d.ValidateStruct([](const ExplosionSettings& e, LoadContext& ctx) {
    if (!(e.radius > 0)) ctx.Error("radius must be above 0, got " + std::to_string(e.radius));
    if (!(e.damage >= 0)) ctx.Error("damage must be 0 or more, got " + std::to_string(e.damage));
    if (!(e.force >= 0)) ctx.Error("force must be 0 or more, got " + std::to_string(e.force));
    if (!(e.upwardsModifier >= 0))
      ctx.Error("upwardsModifier must be 0 or more, got " + std::to_string(e.upwardsModifier));
  });
}
WF_REGISTER_STRUCT(ExplosionSettings)

namespace {
// The blast's look (the player's WeaponFx, when there is one) and its bang, which outlives the
// exploding object on an object of its own.
void ShowBlast(World& world, const Vec3& center, float radius) {
  // The effects on the player's weapon root are preferred; otherwise any WeaponFx in the world
  // serves, and with none the blast is heard but not drawn.
  WeaponFx* fx = nullptr;
  if (PlayerAvatar* player = world.FindObjectOfType<PlayerAvatar>(); player && player->weaponRoot)
    fx = player->weaponRoot->GetComponent<WeaponFx>();
  if (!fx) fx = world.FindObjectOfType<WeaponFx>();
  if (fx) fx->SpawnBlast(center, radius);

  world.GetSystem<AudioSystem>();  // makes the synthesised clips loadable
  Diagnostics diagnostics;
  std::shared_ptr<AudioClip> bang = world.assets().Load<AudioClip>("synth:explosion", diagnostics);
  ClipAtPoint sound;
  sound.objectName = "ExplosionSound";
  sound.layer = 2;
  sound.spatialBlend = 1;
  AudioSource::PlayClipAtPoint(world, bang, center, sound);
}
}  // namespace

namespace Explosion {

ExplosionResult Detonate(World& world, const Vec3& center, const ExplosionSettings& settings,
                         Transform* source) {
  ExplosionResult result;
  // Also protects the falloff below from dividing by zero.
  if (!(settings.radius > 0)) return result;
  PhysicsWorld& physics = world.GetSystem<PhysicsWorld>();
  std::vector<Collider*> inside =
      physics.OverlapSphere(center, settings.radius, kAllLayers, QueryTriggers::Ignore);

  // Gather first, act after: damage can deactivate objects (a prop breaking) and change the scene.
  // Each victim is hurt by the distance to its nearest collider inside the sphere.
  struct Victim {
    // Kept as a Ref and resolved again when its turn comes, so a victim that is gone by then is
    // skipped and not counted.
    Ref<Component> target;
    float distance;
  };
  std::vector<Victim> npcs, players, props;
  std::vector<Ref<Rigidbody>> bodies;
  auto note = [](std::vector<Victim>& list, Component* target, float distance) {
    for (Victim& v : list)
      if (v.target.Get() == target) {
        // A victim with several colliders keeps the smallest distance: colliders at 4 and 2 units
        // hurt it once, as at 2.
        v.distance = std::min(v.distance, distance);
        return;
      }
    list.push_back({target, distance});
  };
  for (Collider* c : inside) {
    SceneObject& o = c->object();
    // Leaves out the exploding object and everything below it, so it neither damages nor pushes
    // itself.
    if (source && (&o.transform() == source || o.transform().IsChildOf(*source))) continue;
    // Measured to the collider's closest point, not its origin, so a large object is hurt by how
    // near its surface is.
    const float distance = glm::distance(center, c->ClosestPoint(center));
    // The order matters: a collider counts for one kind of victim at most. NPCs and players are
    // searched for up the parents, so a Damageable on a collider beneath a player is passed over
    // and the player is not hurt twice. A prop must sit on the collider's own object.
    if (NpcDamage* npc = o.GetComponentInParent<NpcDamage>())
      note(npcs, npc, distance);
    else if (PlayerAvatar* player = o.GetComponentInParent<PlayerAvatar>())
      note(players, player, distance);
    else if (Damageable* prop = o.GetComponent<Damageable>())
      note(props, prop, distance);
    // Outside the chain above, so a victim with a rigidbody is both hurt and pushed.
    if (Rigidbody* body = c->attachedRigidbody()) {
      bool known = false;
      for (auto& b : bodies)
        known = known || b.Get() == body;
      if (!known) bodies.push_back(body);
    }
  }
  auto damageAt = [&](float distance) {
    // With damage 150 and radius 6, a distance of 1.5 gives 112.5 and a distance of 6 gives 0. The
    // clamp keeps rounding at the edge from producing negative damage.
    return settings.damage * std::clamp(1.0f - distance / settings.radius, 0.0f, 1.0f);
  };

  // Bodies first: an NPC killed below goes limp and is pushed by its own explosion handling.
  for (auto& ref : bodies)
    if (Rigidbody* body = ref.Get(); body && !body->isKinematic && settings.force > 0) {
      body->AddExplosionForce(settings.force, center, settings.radius, settings.upwardsModifier,
                              ForceMode::Impulse);
      ++result.bodiesPushed;
    }
  for (Victim& v : npcs)
    if (auto* npc = static_cast<NpcDamage*>(v.target.Get())) {
      const Vec3 away = npc->transform().position() - center;
      npc->TakeDamage(damageAt(v.distance), away, center, source, settings.fromPlayer, true, nullptr,
                      settings.force);
      ++result.npcsHit;
    }
  for (Victim& v : players)
    if (auto* player = static_cast<PlayerAvatar*>(v.target.Get())) {
      player->TakeHit(damageAt(v.distance), source, false);
      ++result.playersHit;
    }
  for (Victim& v : props)
    if (auto* prop = static_cast<Damageable*>(v.target.Get())) {
      // May run another prop's whole Detonate before returning. The lists and result here are
      // local, so the nested blast's hits are not added to this one's counts.
      prop->ReceiveDamage(damageAt(v.distance));
      ++result.propsHit;
    }
  ShowBlast(world, center, settings.radius);
  return result;
}

ExplosionResult GoOff(Component& exploding, const ExplosionSettings& settings,
                      const std::shared_ptr<Template>& effect, EventList& onExplode) {
  Transform& transform = exploding.transform();
  // Copied before the blast, so the effect appears at the same point even if the object is moved
  // meanwhile.
  const Vec3 center = transform.position();
  ExplosionResult result = Detonate(exploding.world(), center, settings, &transform);
  if (effect) exploding.Instantiate(*effect, center, transform.rotation());
  onExplode.Invoke();
  // Comes last so that the effect and the onExplode listeners still work from an active object.
  exploding.object().SetActive(false);
  return result;
}

}  // namespace Explosion

void ExplosiveProp::ReceiveDamage(float amount) {
  if (exploded_ || !(amount > 0)) return;
  health -= amount;
  if (health <= 0) Explode();
}

void ExplosiveProp::Explode() {
  if (exploded_) return;
  // Set before the blast: when barrel A sets off barrel B and B's blast reaches A, A returns at
  // the check above instead of exploding again.
  exploded_ = true;
  health = 0;
  // Assigned once GoOff has returned, so an onExplode listener reading lastBlast() still sees zero
  // counts.
  lastBlast_ = Explosion::GoOff(*this, explosion, explosionTemplate, onExplode);
}

void ExplosiveProp::Describe(Describer<ExplosiveProp>& d) {
  d.Field("health", &ExplosiveProp::health);
  d.Field("explosion", &ExplosiveProp::explosion);
  d.Field("explosionTemplate", &ExplosiveProp::explosionTemplate);
  d.Field("onExplode", &ExplosiveProp::onExplode);
  d.ReadOnly("exploded", &ExplosiveProp::exploded_);
  d.Operation("ReceiveDamage", &ExplosiveProp::ReceiveDamage);
  d.Operation("Explode", &ExplosiveProp::Explode);
  d.Validate([](const ExplosiveProp& p, LoadContext& ctx) {
    if (!(p.health > 0)) ctx.Error("health must be above 0, got " + std::to_string(p.health));
  });
}

WF_REGISTER_COMPONENT(ExplosiveProp, Damageable)

}  // namespace wf
