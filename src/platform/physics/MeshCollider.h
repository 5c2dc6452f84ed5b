// MeshCollider: a static triangle mesh (level geometry). Vertices are in the object's local space
// (offset by `center`); every three indices make a triangle whose front face is the side
// (b - a) x (c - a) points to; ray casts hit front faces only. On a moving body it follows the body
// but does not push (use primitives for bodies).
#pragma once

#include "platform/physics/Collider.h"

namespace wf {

class MeshCollider final : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // a multiple of 3, each < vertices.size()

  // Replaces the mesh; changes made to the fields directly are noticed only when their sizes change.
  void SetMesh(std::vector<Vec3> newVertices, std::vector<int> newIndices);
  Vec3 ClosestPoint(const Vec3& position) const override;
  void AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const override;
  static void Describe(Describer<MeshCollider>& d);

 protected:
  Bounds ComputeBounds() const override;
  void BuildShape(detail::ShapeBuild& out) const override;
  ShapeSignature Signature() const override;
  bool concave() const override { return true; }

 private:
  int revision_ = 0;
};

}  // namespace wf
