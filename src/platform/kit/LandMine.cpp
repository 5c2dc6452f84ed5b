/*
 * Turns damage or a body entering the trigger into a single call of Explosion::GoOff and keeps its
 * result. The arming delay holds back only the trigger path; damage or a direct Explode works
 * before it has passed.
 */
#include "platform/kit/LandMine.h"

#include <string>

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMaskCodec.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

void LandMine::Start() {
  armedAt_ = world().time().time + armDelay;
}

void LandMine::ReceiveDamage(float amount) {
  // Zero still counts as a hit, while negative amounts and NaN do not.
  if (amount >= 0) Explode();
}

void LandMine::OnTriggerEnter(Collider& other) {
  // With a start at 10 s and armDelay 2, an entry at 11 s is dropped and not remembered for when
  // the mine arms.
  if (exploded_ || world().time().time < armedAt_ || !triggerMask.Contains(other.layer())) return;
  SceneObject& o = other.object();
  // Something with weight: a physics body, the player or an NPC (their bones are kinematic bodies).
  if (other.attachedRigidbody() || o.GetComponentInParent<PlayerAvatar>() ||
      o.GetComponentInParent<NpcDamage>())
    Explode();
}

void LandMine::Explode() {
  if (exploded_) return;
  // Latched before GoOff, so a blast that damages this same mine finds it already spent.
  exploded_ = true;
  lastBlast_ = Explosion::GoOff(*this, explosion, explosionTemplate, onExplode);
}

void LandMine::Describe(Describer<LandMine>& d) {
  d.Field("explosion", &LandMine::explosion);
  d.Field("explosionTemplate", &LandMine::explosionTemplate);
  d.Field("armDelay", &LandMine::armDelay);
  d.Field("triggerMask", &LandMine::triggerMask);
  d.Field("onExplode", &LandMine::onExplode);
  d.ReadOnly("exploded", &LandMine::exploded_);
  d.Operation("ReceiveDamage", &LandMine::ReceiveDamage);
  d.Operation("Explode", &LandMine::Explode);
  d.Validate([](const LandMine& m, LoadContext& ctx) {
    if (!(m.armDelay >= 0)) ctx.Error("armDelay must be 0 or more, got " + std::to_string(m.armDelay));
    // Only colliders on the mine's own object are counted, not those on children.
    bool trigger = false;
    for (const auto& c : m.object().components())
      if (auto* collider = dynamic_cast<const Collider*>(c.get()); collider && collider->isTrigger)
        trigger = true;
    if (!trigger)
      ctx.Error("object '" + m.object().Path() + "' has a LandMine but no trigger collider to set it off");
  });
}

WF_REGISTER_COMPONENT(LandMine, Damageable)

}  // namespace wf
