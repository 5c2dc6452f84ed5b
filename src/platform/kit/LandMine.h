// LandMine: a mine that explodes (Explosion, see ExplosiveProp.h) when a physics body, the player or
// an NPC enters its trigger collider, or when it is shot. Its object needs a trigger collider; the
// mine arms `armDelay` seconds after it starts.
#pragma once

#include <memory>

#include "platform/core/EventList.h"
#include "platform/kit/Damageable.h"
#include "platform/kit/ExplosiveProp.h"
#include "platform/physics/LayerMask.h"

namespace wf {

template <class T>
class Describer;
class Template;
class Collider;

class LandMine : public Damageable {
 public:
  ExplosionSettings explosion{4, 200, 30, 1, false};
  std::shared_ptr<Template> explosionTemplate;      // effect created at the blast, or null
  float armDelay = 0;                               // seconds after start before a body sets it off, >= 0
  LayerMask triggerMask = LayerMask::Everything();  // layers of the colliders that set it off
  EventList onExplode;

  // Any damage sets it off.
  void ReceiveDamage(float amount) override;
  void Explode();
  bool exploded() const { return exploded_; }
  const ExplosionResult& lastBlast() const { return lastBlast_; }

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  static void Describe(Describer<LandMine>& d);

 private:
  bool exploded_ = false;
  double armedAt_ = 0;
  ExplosionResult lastBlast_;
};

}  // namespace wf
