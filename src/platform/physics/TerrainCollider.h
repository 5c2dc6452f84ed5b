// TerrainCollider: a height field. `width` x `length` samples `cellSize` apart along local X and Z,
// starting at the collider's centre; heights[z * width + x] is the local height of sample (x, z).
// Its top faces up; the navigation mesh builder reads it through CollectStaticTriangles.
#pragma once

#include "platform/physics/Collider.h"

namespace wf {

class TerrainCollider final : public Collider {
 public:
  int width = 2;               // samples along X, >= 2
  int length = 2;              // samples along Z, >= 2
  float cellSize = 1.0f;       // local units between samples, > 0
  std::vector<float> heights;  // width * length values; missing ones read as 0

  float HeightAt(int x, int z) const;
  // Replaces the heights; direct edits are noticed only when the size changes.
  void SetHeights(int newWidth, int newLength, std::vector<float> newHeights);
  Vec3 ClosestPoint(const Vec3& position) const override;
  void AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const override;
  static void Describe(Describer<TerrainCollider>& d);

 protected:
  Bounds ComputeBounds() const override;
  void BuildShape(detail::ShapeBuild& out) const override;
  ShapeSignature Signature() const override;
  bool concave() const override { return true; }

 private:
  void AppendLocalTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const;
  int revision_ = 0;
};

}  // namespace wf
