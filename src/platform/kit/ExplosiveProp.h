// ExplosiveProp: a barrel or gas tank that explodes after enough damage, and Explosion, the blast the
// kit's explosives share (the land mine here; the grenade may use it too).
//
// A blast at a centre, with `radius`, hurts every NPC (NpcDamage.TakeDamage, as an explosion) and the
// player (PlayerAvatar.TakeHit) that has a collider inside the sphere, by `damage` falling off
// linearly to nothing at the edge; passes the same falloff damage to other damageable props in range
// (so barrels set each other off); and pushes every physics body in range with an explosion impulse.
// Each NPC, player, prop and body is affected once, however many of its colliders are inside.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/kit/Damageable.h"

namespace wf {

template <class T>
class Describer;
class Template;
class World;
class Transform;
class Component;

struct ExplosionSettings {
  float radius = 6;           // units, > 0
  float damage = 150;         // hit points at the centre, >= 0
  float force = 25;           // impulse at the centre, kg*m/s, >= 0
  float upwardsModifier = 1;  // units the push's centre is moved down, >= 0 (lifts what it pushes)
  bool fromPlayer = false;    // the player set it off (passed to NpcDamage)
  static void Describe(Describer<ExplosionSettings>& d);
};

// What a blast reached, for effects and tests.
struct ExplosionResult {
  int npcsHit = 0;
  int playersHit = 0;
  int propsHit = 0;
  int bodiesPushed = 0;
};

namespace Explosion {
// One blast at `center`. `source` is the exploding object (its own colliders and props are skipped)
// and the attacker passed on; may be null.
ExplosionResult Detonate(World& world, const Vec3& center, const ExplosionSettings& settings,
                         Transform* source);
// An explosive object going off (a barrel, a mine): the blast at its position, the effect created there
// when there is one, `onExplode`, then the object is deactivated. The caller marks itself exploded
// first, so that a blast reaching back to it does nothing.
ExplosionResult GoOff(Component& exploding, const ExplosionSettings& settings,
                      const std::shared_ptr<Template>& effect, EventList& onExplode);
}  // namespace Explosion

class ExplosiveProp : public Damageable {
 public:
  float health = 30;                            // > 0: damage it takes before it explodes
  ExplosionSettings explosion;                  // the blast
  std::shared_ptr<Template> explosionTemplate;  // effect created at the blast (fire, smoke), or null
  EventList onExplode;                          // invoked once, when it explodes

  void ReceiveDamage(float amount) override;
  // Explodes now (once): the blast, the effect, then the object is deactivated.
  void Explode();
  bool exploded() const { return exploded_; }
  const ExplosionResult& lastBlast() const { return lastBlast_; }

  static void Describe(Describer<ExplosiveProp>& d);

 private:
  bool exploded_ = false;
  ExplosionResult lastBlast_;
};

}  // namespace wf
