// Rigidbody: makes its object a physics body. It moves with the colliders on its object and on its
// children (one compound body); dynamic bodies write their pose back to the transform after each step,
// kinematic ones follow MovePosition/MoveRotation or their transform. Gorillas (velocity, MovePosition),
// dropped weapons (impulses, torque), hit bodies (force at a point) and the landing shock (explosion
// impulse) use it.
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace wf {

template <class T>
class Describer;
class PhysicsWorld;
class Collider;
namespace detail {
struct BodyState;
}

enum class ForceMode {
  Force,           // continuous, units: mass * distance / s^2, applied over the next step
  Acceleration,    // continuous, ignores mass
  Impulse,         // instantaneous change of momentum
  VelocityChange,  // instantaneous, ignores mass
};

class Rigidbody final : public Component {
 public:
  float mass = 1.0f;          // kg, > 0
  float drag = 0.0f;          // linear damping, 1/s, >= 0
  float angularDrag = 0.05f;  // angular damping, 1/s, >= 0
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = false;
  // Per world axis locks (in addition to freezeRotation).
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
  // A dynamic body whose speeds stay below both of these for 2 s, with everything it touches or is
  // jointed to, falls asleep: it costs nothing until something hits, pushes or moves it.
  float sleepVelocity = 0.1f;         // units/s, >= 0
  float sleepAngularVelocity = 0.1f;  // radians/s, >= 0

  Rigidbody();
  ~Rigidbody() override;

  Vec3 velocity() const;
  void SetVelocity(const Vec3& value);
  Vec3 angularVelocity() const;  // radians/s, world axes
  void SetAngularVelocity(const Vec3& value);
  // The body's pose (its object's transform pose between steps).
  Vec3 position() const;
  Quat rotation() const;
  Vec3 worldCenterOfMass() const;

  // Moves the body at the next step: a kinematic body sweeps there (pushing what it meets), a dynamic
  // one is placed there keeping its velocity.
  void MovePosition(const Vec3& position);
  void MoveRotation(const Quat& rotation);

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  // A push away from `position`: full strength at the explosion, falling off linearly to nothing at
  // `radius` (radius <= 0: no falloff), measured to the body's closest point, where it is applied. The
  // direction runs from the centre moved down by `upwardsModifier` to that point. Beyond `radius`:
  // nothing.
  void AddExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);
  // The point of the body's colliders closest to `position` (the body's position without colliders).
  Vec3 ClosestPointOnColliders(const Vec3& position) const;

  void WakeUp();
  void Sleep();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;

  bool UsesFrameHooks() const override { return false; }
  static void Describe(Describer<Rigidbody>& d);

 private:
  friend class PhysicsWorld;
  void ApplyTorque(const Vec3& worldTorque, ForceMode mode);
  PhysicsWorld* physics_ = nullptr;
  std::unique_ptr<detail::BodyState> state_;
  // Values kept while the body is out of the world.
  Vec3 pendingVelocity_{0};
  Vec3 pendingAngularVelocity_{0};
};

}  // namespace wf
