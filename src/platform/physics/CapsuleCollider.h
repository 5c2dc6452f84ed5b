// CapsuleCollider: a capsule of `radius` and total `height` (caps included) along one local axis
// (`direction`: 0 = X, 1 = Y, 2 = Z) through the collider's centre. The gorillas and the player use one.
#pragma once

#include "platform/physics/Collider.h"

namespace wf {

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;  // local units, > 0
  float height = 2.0f;  // local units, total length including both caps; below 2 * radius it is a sphere
  int direction = 1;    // 0 X, 1 Y, 2 Z

  // The two centres of the end spheres and the radius, in world space.
  void WorldSegment(Vec3& a, Vec3& b, float& worldRadius) const;
  Vec3 ClosestPoint(const Vec3& position) const override;
  void AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const override;
  static void Describe(Describer<CapsuleCollider>& d);

 protected:
  Bounds ComputeBounds() const override;
  void BuildShape(detail::ShapeBuild& out) const override;
  ShapeSignature Signature() const override;
};

}  // namespace wf
