/*
 * Forwards velocity, force and sleep calls to a Bullet body, and answers from pending values or
 * the transform when no body is in the world. Enabling registers the component with PhysicsWorld;
 * disabling or destroying it takes it out again. Methods that need the body fetch it through
 * LiveBody, which first lets PhysicsWorld apply pending changes, so even a const getter can
 * trigger a reconcile. MovePosition and MoveRotation instead leave a target in the shared
 * BodyState. Forces on a kinematic or absent body are dropped, while velocities set on an absent
 * body are kept.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/BulletBridge.h"

namespace wf {

using detail::FromBt;
using detail::ToBt;

namespace {
// The live Bullet body, after any pending structural change was applied; null while out of the world.
btRigidBody* LiveBody(PhysicsWorld* physics, const std::unique_ptr<detail::BodyState>& state) {
  if (!physics) return nullptr;
  if (physics->dirty()) physics->Reconcile();
  // The state arrives as a reference to the owning pointer, so this test sees whatever Reconcile
  // left there, not a copy taken before it ran.
  return state && state->inWorld ? state->body.get() : nullptr;
}
}  // namespace

// Constructor and destructor are defined here because the header only forward declares BodyState,
// and unique_ptr needs the complete type to delete it.
Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  if (physics_) physics_->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
  world().GetSystem<PhysicsWorld>().AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (physics_) physics_->RemoveBody(*this);
}

Vec3 Rigidbody::velocity() const {
  btRigidBody* body = LiveBody(physics_, state_);
  return body ? FromBt(body->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vec3& value) {
  btRigidBody* body = LiveBody(physics_, state_);
  if (!body) {
    pendingVelocity_ = value;
    return;
  }
  // The linear factor is multiplied in per axis, since Bullet's setter does not apply it: a factor
  // of (1, 0, 1) turns (3, 4, 5) into (3, 0, 5), so a locked axis gains no speed.
  body->setLinearVelocity(ToBt(value) * body->getLinearFactor());
  // Setting a velocity does not wake a sleeping Bullet body, so it would stay put without this.
  body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
  btRigidBody* body = LiveBody(physics_, state_);
  return body ? FromBt(body->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& value) {
  btRigidBody* body = LiveBody(physics_, state_);
  if (!body) {
    pendingAngularVelocity_ = value;
    return;
  }
  body->setAngularVelocity(ToBt(value) * body->getAngularFactor());
  body->activate(true);
}

Vec3 Rigidbody::position() const {
  btRigidBody* body = LiveBody(physics_, state_);
  if (!body) return transform().position();
  const btTransform& pose = body->getWorldTransform();
  // Bullet's origin is the centre of mass, so the rotated offset is taken off to get back to the
  // object's origin. With no rotation, an origin of (0, 3, 0) and a centre of (0, 1, 0) give (0,
  // 2, 0).
  return FromBt(pose.getOrigin()) - FromBt(pose.getRotation()) * state_->centerOfMass;
}

Quat Rigidbody::rotation() const {
  btRigidBody* body = LiveBody(physics_, state_);
  return body ? FromBt(body->getWorldTransform().getRotation()) : transform().rotation();
}

Vec3 Rigidbody::worldCenterOfMass() const {
  btRigidBody* body = LiveBody(physics_, state_);
  // Out of the world no centre offset is applied: the result is the plain transform position.
  return body ? FromBt(body->getWorldTransform().getOrigin()) : transform().position();
}

// With a state present this only records the target, so a second call before it is consumed
// replaces the first and position() does not change at once. Without one the transform is written
// directly.
void Rigidbody::MovePosition(const Vec3& value) {
  if (!physics_ || !state_) {
    transform().SetPosition(value);
    return;
  }
  state_->hasMovePosition = true;
  state_->movePosition = value;
}

void Rigidbody::MoveRotation(const Quat& value) {
  if (!physics_ || !state_) {
    transform().SetRotation(value);
    return;
  }
  state_->hasMoveRotation = true;
  state_->moveRotation = value;
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  btRigidBody* body = LiveBody(physics_, state_);
  if (!body || isKinematic) return;
  switch (mode) {
    case ForceMode::Force:
      body->applyCentralForce(ToBt(force));
      break;
    case ForceMode::Acceleration:
      // Multiplying by mass cancels Bullet's division by it: an acceleration of 3 on a mass of 4
      // becomes a force of 12, and 12 / 4 is 3 again.
      body->applyCentralForce(ToBt(force * mass));
      break;
    case ForceMode::Impulse:
      body->applyCentralImpulse(ToBt(force));
      break;
    case ForceMode::VelocityChange:
      body->setLinearVelocity(body->getLinearVelocity() + ToBt(force) * body->getLinearFactor());
      break;
  }
  body->activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& force, ForceMode mode) {
  AddForce(rotation() * force, mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode) {
  btRigidBody* body = LiveBody(physics_, state_);
  if (!body || isKinematic) return;
  // Bullet expects the lever arm from the centre of mass in world axes, which is the body's origin
  // here, not position().
  btVector3 rel = ToBt(position) - body->getWorldTransform().getOrigin();
  switch (mode) {
    case ForceMode::Force:
      body->applyForce(ToBt(force), rel);
      break;
    case ForceMode::Acceleration:
      body->applyForce(ToBt(force * mass), rel);
      break;
    case ForceMode::Impulse:
      body->applyImpulse(ToBt(force), rel);
      break;
    case ForceMode::VelocityChange:
      // The impulse scaled by mass changes the linear velocity by exactly `force` on unlocked
      // axes; the spin it adds still depends on the body's inertia.
      body->applyImpulse(ToBt(force * mass), rel);
      break;
  }
  body->activate(true);
}

void Rigidbody::ApplyTorque(const Vec3& worldTorque, ForceMode mode) {
  btRigidBody* body = LiveBody(physics_, state_);
  if (!body || isKinematic) return;
  const float step = Time::fixedDeltaTime();
  switch (mode) {
    case ForceMode::Force:
      body->applyTorque(ToBt(worldTorque));
      break;
    case ForceMode::Impulse:
      body->applyTorqueImpulse(ToBt(worldTorque));
      break;
    // Mass-independent modes change the angular velocity directly.
    case ForceMode::Acceleration:
      // The acceleration is integrated over one fixed step right here instead of being queued as a
      // torque: 5 rad/s^2 with a step of 0.02 s adds 0.1 rad/s at once.
      body->setAngularVelocity(body->getAngularVelocity() +
                               ToBt(worldTorque * step) * body->getAngularFactor());
      break;
    case ForceMode::VelocityChange:
      body->setAngularVelocity(body->getAngularVelocity() + ToBt(worldTorque) * body->getAngularFactor());
      break;
  }
  body->activate(true);
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  ApplyTorque(torque, mode);
}

void Rigidbody::AddRelativeTorque(const Vec3& torque, ForceMode mode) {
  ApplyTorque(rotation() * torque, mode);
}

Vec3 Rigidbody::ClosestPointOnColliders(const Vec3& point) const {
  Vec3 best = position();
  float bestDistance = INFINITY;
  for (Collider* c : object().GetComponentsInChildren<Collider>()) {
    // A child collider may belong to another body nested below this one, so the attachment is
    // compared as well. Triggers and inactive colliders do not count as surface.
    if (c->isTrigger || !c->isActiveAndEnabled() || c->attachedRigidbody() != this) continue;
    Vec3 p = c->ClosestPoint(point);
    float d = glm::length(p - point);
    // The strict comparison keeps the first collider found when two are equally near.
    if (d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  }
  return best;
}

void Rigidbody::AddExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!LiveBody(physics_, state_) || isKinematic) return;
  Vec3 closest = ClosestPointOnColliders(position);
  float distance = glm::length(closest - position);
  if (radius > 0 && distance > radius) return;
  // Strength depends on the distance to the real centre, not the lowered one: force 100, radius 10
  // and a closest point 4 away give a falloff of 0.6 and a push of 60.
  float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
  Vec3 from = position - Vec3(0, upwardsModifier, 0);
  Vec3 direction = closest - from;
  // The closest point can coincide with the lowered centre, for example when the explosion is
  // inside a collider and upwardsModifier is 0. The centre of mass then gives the direction, and
  // straight up is the last resort, because normalizing a zero vector yields NaN.
  if (glm::length(direction) < 1e-6f) direction = worldCenterOfMass() - from;
  direction = glm::length(direction) < 1e-6f ? Vec3(0, 1, 0) : glm::normalize(direction);
  AddForceAtPosition(direction * (force * falloff), closest, mode);
}

void Rigidbody::WakeUp() {
  if (btRigidBody* body = LiveBody(physics_, state_)) body->activate(true);
}

void Rigidbody::Sleep() {
  btRigidBody* body = LiveBody(physics_, state_);
  if (!body || isKinematic) return;
  // Both velocities are cleared before the state changes, so the body does not resume its old
  // motion when something wakes it.
  body->setLinearVelocity(btVector3(0, 0, 0));
  body->setAngularVelocity(btVector3(0, 0, 0));
  body->setActivationState(ISLAND_SLEEPING);
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* body = LiveBody(physics_, state_);
  // A body out of the world reports false, not asleep.
  return body && !body->isActive();
}

void Rigidbody::Describe(Describer<Rigidbody>& d) {
  d.Field("mass", &Rigidbody::mass);
  d.Field("drag", &Rigidbody::drag);
  d.Field("angularDrag", &Rigidbody::angularDrag);
  d.Field("useGravity", &Rigidbody::useGravity);
  d.Field("isKinematic", &Rigidbody::isKinematic);
  d.Field("freezeRotation", &Rigidbody::freezeRotation);
  d.Field("freezePositionX", &Rigidbody::freezePositionX);
  d.Field("freezePositionY", &Rigidbody::freezePositionY);
  d.Field("freezePositionZ", &Rigidbody::freezePositionZ);
  d.Field("freezeRotationX", &Rigidbody::freezeRotationX);
  d.Field("freezeRotationY", &Rigidbody::freezeRotationY);
  d.Field("freezeRotationZ", &Rigidbody::freezeRotationZ);
  d.Field("sleepVelocity", &Rigidbody::sleepVelocity);
  d.Field("sleepAngularVelocity", &Rigidbody::sleepAngularVelocity);
  d.Property<Vec3>(
      "velocity", [](const Rigidbody& b) { return b.velocity(); },
      [](Rigidbody& b, Vec3 v) { b.SetVelocity(v); });
  d.Property<Vec3>(
      "angularVelocity", [](const Rigidbody& b) { return b.angularVelocity(); },
      [](Rigidbody& b, Vec3 v) { b.SetAngularVelocity(v); });
  d.Property<bool>(
      "isSleeping", [](const Rigidbody& b) { return b.IsSleeping(); }, nullptr);
  d.Operation("WakeUp", &Rigidbody::WakeUp);
  d.Operation("Sleep", &Rigidbody::Sleep);
  d.Validate([](const Rigidbody& b, LoadContext& ctx) {
    // The negated comparisons here and below also reject NaN, which would pass a plain `mass <= 0`
    // test.
    if (!(b.mass > 0)) ctx.Error("Rigidbody mass must be above 0, got " + std::to_string(b.mass));
    if (!(b.drag >= 0) || !(b.angularDrag >= 0))
      ctx.Error("Rigidbody drag and angularDrag must be 0 or more");
    if (!(b.sleepVelocity >= 0) || !(b.sleepAngularVelocity >= 0))
      ctx.Error("Rigidbody sleepVelocity and sleepAngularVelocity must be 0 or more");
  });
}
WF_REGISTER_COMPONENT(Rigidbody, Component)

}  // namespace wf
