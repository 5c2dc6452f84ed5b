// SphereCollider: a sphere of `radius` around the collider's centre; scaled by the largest axis scale.
#pragma once

#include "platform/physics/Collider.h"

namespace wf {

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;  // local units, > 0

  float worldRadius() const;
  Vec3 ClosestPoint(const Vec3& position) const override;
  void AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const override;
  static void Describe(Describer<SphereCollider>& d);

 protected:
  Bounds ComputeBounds() const override;
  void BuildShape(detail::ShapeBuild& out) const override;
  ShapeSignature Signature() const override;
};

}  // namespace wf
