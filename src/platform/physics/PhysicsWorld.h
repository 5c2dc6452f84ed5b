// PhysicsWorld: the physics layer's WorldSystem (world.GetSystem<PhysicsWorld>()). It owns the Bullet
// world, the gravity and the 32 x 32 layer collision matrix, answers the queries of Physics.h, and in
// each fixed step (after the FixedUpdate hooks):
//   1. brings the Bullet world up to date with the scene: colliders and bodies that went live or left,
//      changed fields, and transforms moved by code (each watched; only the moved ones are synced);
//   2. steps Bullet by exactly the step length;
//   3. writes the poses of dynamic bodies back to their transforms, breaks joints;
//   4. delivers OnCollisionStay (every step while touching), OnCollisionExit (the step contact ends)
//      and OnTriggerEnter (once per entry) to the live components of both objects, in their order.
// A scene file's "physics" settings section sets gravity and the matrix (see PhysicsSettings.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/Physics.h"

namespace wf {

class Collider;
class Rigidbody;
class FixedJoint;
class BallJoint;
class Joint;
class Transform;
namespace detail {
struct PhysicsImpl;
}

class PhysicsWorld final : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = SystemOrder::Physics;
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  World& world() const { return world_; }

  Vec3 gravity() const { return gravity_; }
  void SetGravity(const Vec3& value);

  // The layer collision matrix: all pairs collide until told otherwise. Symmetric.
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  // The layers that `layer` collides with.
  uint32_t CollisionMask(int layer) const;
  void ResetLayerCollisions();

  // Whether queries with QueryTriggers::UseGlobal find triggers.
  bool queriesHitTriggers = true;

  // --- Queries (see Physics.h) ---------------------------------------------------------------------
  bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit,
               float maxDistance = kInfiniteDistance, uint32_t layerMask = kDefaultRaycastLayers,
               QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                     float maxDistance = kInfiniteDistance,
                                     uint32_t layerMask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                    uint32_t layerMask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::UseGlobal);

  // Brings Bullet up to date with the scene now (the step and every query do it themselves).
  void SyncTransforms();

  // --- The frame -----------------------------------------------------------------------------------
  void FixedStep(float dt) override;
  int64_t stepCount() const { return stepCount_; }
  // Bodies currently in the Bullet world (static colliders, triggers and rigid bodies).
  int collisionObjectCount() const;

  // --- Used by the components ----------------------------------------------------------------------
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void AddJoint(FixedJoint& joint);
  void RemoveJoint(FixedJoint& joint);
  void AddJoint(BallJoint& joint);
  void RemoveJoint(BallJoint& joint);
  // Applies pending structural changes (new, removed or edited colliders and bodies).
  void Reconcile();
  bool dirty() const { return dirty_; }

 private:
  friend class Rigidbody;
  friend class FixedJoint;
  friend class BallJoint;
  void TrackJoint(Joint& joint);   // the shared half of AddJoint
  void ForgetJoint(Joint& joint);  // the shared half of RemoveJoint
  void Detach(Collider& collider);
  void Place(Collider& collider, Rigidbody* owner);
  void RebuildBody(Rigidbody& body);
  void RemoveBodyFromWorld(Rigidbody& body);
  void DropJointsOf(Rigidbody& body);
  void UpdateJoints(float dt);
  void BreakJoints();
  void SyncTransformsIn();
  void TakeMoved();
  void QueueBody(Rigidbody& body);
  void Unwatch(Transform& transform, Collider* collider, Rigidbody* body);
  void WriteBack();
  void DeliverCallbacks();
  void ApplyFilters();
  void MarkDirty() { dirty_ = true; }
  RaycastHit MakeHit(Collider* c, const Vec3& origin, const Vec3& direction, float length, float fraction,
                     const Vec3& normal) const;
  Rigidbody* AttachedBody(const Collider& c) const;

  World& world_;
  std::unique_ptr<detail::PhysicsImpl> impl_;
  Vec3 gravity_{0, -9.81f, 0};
  std::array<uint32_t, 32> matrix_;
  std::vector<Collider*> colliders_;  // live, registration order
  std::vector<Rigidbody*> bodies_;    // live, registration order
  std::vector<FixedJoint*> joints_;
  std::vector<BallJoint*> ballJoints_;
  bool dirty_ = false;
  uint64_t bodiesVersion_ = 1;  // bumped when a body comes or goes: cached attachments are stale
  bool filtersChanged_ = false;
  uint32_t nextSerial_ = 1;
  uint32_t nextBodySerial_ = 1;
  int64_t stepCount_ = 0;
  float lastStep_ = 0.02f;
};

}  // namespace wf
