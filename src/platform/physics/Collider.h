// Collider: the base of every collision shape component (box, sphere, capsule, static mesh, terrain).
//
// A collider without a Rigidbody on its object or an ancestor is static; with one it is part of that
// body. Its layer is its object's layer. A trigger collider reports OnTriggerEnter instead of pushing.
// Colliders of inactive objects, and disabled colliders, are out of the physics world until they come
// back. Game code reads bounds() (gorilla ground test), attachedRigidbody() (landing shock), and the
// object and layer of colliders returned by queries.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Bounds.h"

namespace wf {

template <class T>
class Describer;
class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ShapeBuild;
struct ColliderState;
}  // namespace detail

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0};  // offset of the shape in the object's local space (scaled with it)

  Collider();
  ~Collider() override;

  // The world-space box around the shape, from the fields and the current transform.
  Bounds bounds() const { return ComputeBounds(); }
  // The body this collider moves with: the nearest live Rigidbody on its object or an ancestor.
  Rigidbody* attachedRigidbody() const;
  int layer() const;
  // The point of the shape (surface or inside) nearest to `position`, in world space. Meshes and
  // terrain answer with the nearest point of their bounds.
  virtual Vec3 ClosestPoint(const Vec3& position) const;

  // The shape as world-space triangles (front faces wind so that (b - a) x (c - a) points out/up).
  virtual void AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const = 0;

  void OnEnable() override;
  void OnDisable() override;

  bool UsesFrameHooks() const override { return false; }
  static void Describe(Describer<Collider>& d);

 protected:
  // World pose of the shape's own frame: the transform's position and rotation with `center` applied.
  Vec3 ShapePosition() const;
  Quat ShapeRotation() const;
  Vec3 AbsScale() const;

  virtual Bounds ComputeBounds() const = 0;
  // Builds the Bullet shape (scale applied) in the shape's own frame.
  virtual void BuildShape(detail::ShapeBuild& out) const = 0;
  // Numbers that change whenever the built shape would (dimensions, mesh revision). The physics world
  // compares them at every step, so they stay a few inline floats: no allocation, no lookups.
  struct ShapeSignature {
    std::array<float, 5> values{};
    bool operator==(const ShapeSignature&) const = default;
  };
  virtual ShapeSignature Signature() const = 0;
  // Meshes and terrain cannot be part of a moving compound body.
  virtual bool concave() const { return false; }

 private:
  friend class PhysicsWorld;
  PhysicsWorld* physics_ = nullptr;  // set while registered; cleared by the physics world's teardown
  std::unique_ptr<detail::ColliderState> state_;
  uint32_t serial_ = 0;  // registration serial: stable order key for contact pairs
};

}  // namespace wf
