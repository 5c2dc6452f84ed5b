// Grenade: a thrown grenade, a physics body (Rigidbody + SphereCollider) that explodes when its fuse
// runs out: every collider within the radius takes damage through WeaponHits (once per scene object,
// less towards the edge), every physics body within it gets an explosion impulse. WeaponItem creates
// one per throw; a scene may also place one (a booby trap) with its fields set.
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class AudioClip;
class WeaponFx;

class Grenade : public Component {
 public:
  float fuseTime = 2.5f;         // seconds of game time from start to the blast, >= 0
  float blastRadius = 6.0f;      // units, > 0
  float blastDamage = 120.0f;    // hit points at the centre, half at the edge
  float blastForce = 20.0f;      // explosion impulse at the centre, kg*m/s, falling off to 0 at the radius
  float upwardsModifier = 1.0f;  // units the push centre is moved down, lifting bodies
  bool fromPlayer = true;
  std::shared_ptr<AudioClip> explosionSound;
  Ref<Transform> thrower;  // the player's root, reported to what the blast hurts
  Ref<WeaponFx> fx;        // impact marks for what the blast hits, or null

  bool exploded = false;
  int objectsDamaged = 0;  // scene objects the blast damaged
  int bodiesPushed = 0;

  // Explodes now (once): damage, push, sound, then the grenade object is destroyed.
  void Explode();

  void Start() override;
  static void Describe(Describer<Grenade>& d);

 private:
  Routine Fuse();
};

}  // namespace wf
