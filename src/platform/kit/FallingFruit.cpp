/*
 * Lets a fruit drop at its first hit: the hit makes its rigidbody dynamic, adding one if needed,
 * then wakes it and shoves it down. Later hits do nothing.
 */
#include "platform/kit/FallingFruit.h"

#include <string>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

void FallingFruit::ReceiveDamage(float amount) {
  // Zero damage is enough to make it fall; negative amounts and NaN are refused.
  if (fallen_ || !(amount >= 0)) return;
  fallen_ = true;
  Rigidbody* body = GetComponent<Rigidbody>();
  if (!body) body = &object().AddComponent<Rigidbody>();
  body->isKinematic = false;
  body->useGravity = true;
  // Rebuilt as dynamic now, so the shove below takes in this call.
  if (PhysicsWorld* physics = world().FindSystem<PhysicsWorld>()) physics->Reconcile();
  body->WakeUp();
  // An impulse, so a heavier fruit gains less speed: 2 on a 0.5 kg body adds 4 units per second.
  // At 0 gravity alone pulls it down.
  if (fallImpulse > 0) body->AddForce(-Vectors::up * fallImpulse, ForceMode::Impulse);
}

void FallingFruit::Describe(Describer<FallingFruit>& d) {
  d.Field("fallImpulse", &FallingFruit::fallImpulse);
  d.ReadOnly("fallen", &FallingFruit::fallen_);
  d.Operation("ReceiveDamage", &FallingFruit::ReceiveDamage);
  d.Validate([](const FallingFruit& f, LoadContext& ctx) {
    if (!(f.fallImpulse >= 0))
      ctx.Error("fallImpulse must be 0 or more, got " + std::to_string(f.fallImpulse));
  });
}

WF_REGISTER_COMPONENT(FallingFruit, Damageable)

}  // namespace wf
