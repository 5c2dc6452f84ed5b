// BoxCollider: a box of `size` around the collider's centre, rotated and scaled with its object.
#pragma once

#include "platform/physics/Collider.h"

namespace wf {

class BoxCollider final : public Collider {
 public:
  Vec3 size{1, 1, 1};  // full edge lengths in local units, > 0

  Vec3 ClosestPoint(const Vec3& position) const override;
  void AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const override;
  static void Describe(Describer<BoxCollider>& d);

 protected:
  Bounds ComputeBounds() const override;
  void BuildShape(detail::ShapeBuild& out) const override;
  ShapeSignature Signature() const override;
};

}  // namespace wf
