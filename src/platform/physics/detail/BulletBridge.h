// Internal to the physics layer's .cpp files: the Bullet objects behind colliders, bodies and joints,
// and conversions between our math types and Bullet's. Never include this from a public header.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"

namespace wf {
class Transform;
class Collider;
class Rigidbody;
class FixedJoint;
}  // namespace wf

namespace wf::detail {

inline btVector3 ToBt(const Vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromBt(const btVector3& v) {
  return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat FromBt(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const Vec3& p, const Quat& q) {
  return btTransform(ToBt(q), ToBt(p));
}

// A collider's Bullet shape, in the shape's own frame, with the scale applied.
struct ShapeBuild {
  std::unique_ptr<btOptimizedBvh> tree;  // a large mesh's collision tree; outlives the shape using it
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshInterface;  // meshes: the arrays below
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  float volume = 0;            // for the centre of mass of compound bodies
  bool treeFromCache = false;  // the mesh's tree was read from the cache, not built
};

// The user pointer of every Bullet collision object.
struct Entry {
  enum class Kind { Collider, Body };
  Kind kind = Kind::Collider;
  Collider* collider = nullptr;  // Kind::Collider: the collider that owns the object
  Rigidbody* body = nullptr;     // Kind::Body: the body; Kind::Collider: the attached body or null
  uint32_t layerBits = 0;        // layers of the colliders in the object
  uint32_t collideMask = 0;      // layers they collide with
  bool moving = false;           // belongs to a rigid body (static-static pairs are never tested)
  bool kinematic = false;        // Kind::Body: the body is kinematic
  bool trigger = false;          // Kind::Collider: the collider is a trigger
};

// What a collider's built shape depends on besides its transform's pose: compared at every step.
struct ColliderKey {
  bool trigger = false;
  int layer = 0;
  Vec3 center{0};
  Vec3 scale{1};
  std::array<float, 5> shape{};
  bool operator==(const ColliderKey&) const = default;
};

// A body's fields that its Bullet body is built from.
struct BodyKey {
  float mass = 0, drag = 0, angularDrag = 0;
  bool useGravity = false, isKinematic = false, freezeRotation = false;
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
  float sleepVelocity = 0, sleepAngularVelocity = 0;
  bool operator==(const BodyKey&) const = default;
};

struct ColliderState {
  ShapeBuild build;
  // Its own collision object when it is static, a trigger, or a mesh on a moving body.
  std::unique_ptr<btCollisionObject> object;
  Entry entry;
  Rigidbody* owner = nullptr;  // the body whose compound holds the shape, or null
  bool placed = false;
  ColliderKey key;
  const Transform* transform = nullptr;  // the collider's
  bool syncQueued = false;               // its transform moved since Bullet took its pose
  // What the last reconcile worked out from the hierarchy: the scale is taken again when the transform
  // moved, the body only when the hierarchy above it or the set of bodies changed.
  bool movedSinceReconcile = true;
  uint64_t reconciledHierarchy = ~0ull;
  uint64_t reconciledBodies = 0;
  Rigidbody* attached = nullptr;
  Vec3 lossyScale{1};
};

struct BodyState {
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;  // stands in when the body has no collider
  Entry entry;
  std::vector<Collider*> members;  // non-trigger primitives in the compound, placement order
  Vec3 centerOfMass{0};            // in the object's (unscaled) frame
  bool needsRebuild = true;
  bool inWorld = false;
  BodyKey key;
  uint32_t serial = 0;        // registration order: the order bodies are synced in
  bool syncQueued = false;    // its transform or a member's moved since Bullet took its pose
  bool membersMoved = false;  // a member's transform moved: the compound's child poses too
  bool hasMovePosition = false, hasMoveRotation = false;
  Vec3 movePosition{0};
  Quat moveRotation{1, 0, 0, 0};
  bool moved = false;  // a MovePosition/MoveRotation was applied this step: write back
};

struct JointState {
  std::unique_ptr<btTypedConstraint> constraint;
  btJointFeedback feedback;  // forces of the last step
  btRigidBody* a = nullptr;
  btRigidBody* b = nullptr;
};

}  // namespace wf::detail

namespace wf::detail {

// A Bullet triangle mesh from local vertices (scaled by `scale`) and indices; leaves out.shape null
// when there is no valid triangle.
void BuildTriangleMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices, const Vec3& scale,
                       ShapeBuild& out);
// A capsule (a sphere when a == b) of radius r around the segment a-b as outward-facing triangles.
void AppendCapsuleTriangles(const Vec3& a, const Vec3& b, float r, std::vector<Vec3>& vertices,
                            std::vector<int>& triangles);
// A box shape whose margin never exceeds half its smallest side.
std::unique_ptr<btBoxShape> MakeBox(const Vec3& half);
// The point of segment a-b nearest to p.
Vec3 ClosestOnSegment(const Vec3& a, const Vec3& b, const Vec3& p);

}  // namespace wf::detail
