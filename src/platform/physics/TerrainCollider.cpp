/*
 * Turns a grid of height samples into a triangle mesh. AppendLocalTriangles builds the grid in
 * local space; the world triangles and bounds add scale, rotation and position to it, while the
 * Bullet shape takes the local mesh with the scale alone. SetHeights raises a revision that is
 * part of the signature, which is how replaced heights become visible as a shape change.
 */
#include "platform/physics/TerrainCollider.h"

#include <algorithm>
#include <limits>

#include "platform/core/TypeRegistry.h"
#include "platform/physics/detail/BulletBridge.h"

namespace wf {

float TerrainCollider::HeightAt(int x, int z) const {
  // Rows run along X: with width 4, sample (2, 1) is at index 1 * 4 + 2 = 6. A negative coordinate
  // wraps to a meaningless index here, but the range tests below run before it is used.
  size_t i = static_cast<size_t>(z) * static_cast<size_t>(std::max(width, 0)) + static_cast<size_t>(x);
  return x >= 0 && z >= 0 && x < width && z < length && i < heights.size() ? heights[i] : 0.0f;
}

void TerrainCollider::SetHeights(int newWidth, int newLength, std::vector<float> newHeights) {
  width = newWidth;
  length = newLength;
  heights = std::move(newHeights);
  // New heights of the same size would otherwise leave the signature unchanged.
  ++revision_;
}

void TerrainCollider::AppendLocalTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const {
  if (width < 2 || length < 2) return;
  // The arrays may already hold other colliders' geometry, so the indices start after the existing
  // vertices.
  const int base = static_cast<int>(vertices.size());
  for (int z = 0; z < length; ++z)
    for (int x = 0; x < width; ++x)
      vertices.push_back(Vec3(x * cellSize, HeightAt(x, z), z * cellSize));
  // (x, z) -> (x, z+1) -> (x+1, z) faces up: (0,0,1) x (1,0,0) = (0,1,0).
  for (int z = 0; z + 1 < length; ++z)
    for (int x = 0; x + 1 < width; ++x) {
      // With width 3 and base 0, cell (1, 0) has v00 = 1, v10 = 2, v01 = 4 and v11 = 5, giving
      // triangles (1, 4, 2) and (2, 4, 5).
      int v00 = base + z * width + x, v10 = v00 + 1, v01 = v00 + width, v11 = v01 + 1;
      triangles.insert(triangles.end(), {v00, v01, v10, v10, v01, v11});
    }
}

Vec3 TerrainCollider::ClosestPoint(const Vec3& position) const {
  return Collider::ClosestPoint(position);
}

Bounds TerrainCollider::ComputeBounds() const {
  std::vector<Vec3> v;
  std::vector<int> t;
  AppendWorldTriangles(v, t);
  // A grid under 2 x 2 yields no vertices; without this return the inverted start values below
  // would become the bounds.
  if (v.empty()) return {ShapePosition(), Vec3(0)};
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Vec3& p : v) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return Bounds::FromMinMax(lo, hi);
}

void TerrainCollider::AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const {
  const size_t first = vertices.size();
  AppendLocalTriangles(vertices, triangles);
  Vec3 scale = transform().lossyScale();
  Quat rot = ShapeRotation();
  Vec3 origin = ShapePosition();
  // Only the vertices added by this call are transformed; earlier ones belong to the caller. Scale
  // comes before rotation so that it acts along the local axes.
  for (size_t i = first; i < vertices.size(); ++i)
    vertices[i] = origin + rot * (vertices[i] * scale);
}

void TerrainCollider::BuildShape(detail::ShapeBuild& out) const {
  std::vector<Vec3> v;
  std::vector<int> t;
  AppendLocalTriangles(v, t);
  detail::BuildTriangleMesh(v, t, transform().lossyScale(), out);
}

Collider::ShapeSignature TerrainCollider::Signature() const {
  return {{static_cast<float>(revision_), static_cast<float>(width), static_cast<float>(length), cellSize,
           static_cast<float>(heights.size())}};
}

void TerrainCollider::Describe(Describer<TerrainCollider>& d) {
  d.Field("width", &TerrainCollider::width);
  d.Field("length", &TerrainCollider::length);
  d.Field("cellSize", &TerrainCollider::cellSize);
  d.Field("heights", &TerrainCollider::heights);
  d.Validate([](const TerrainCollider& c, LoadContext& ctx) {
    if (c.width < 2 || c.length < 2)
      ctx.Error("TerrainCollider needs at least 2 x 2 samples, got " + std::to_string(c.width) + " x " +
                std::to_string(c.length));
    if (!(c.cellSize > 0))
      ctx.Error("TerrainCollider cellSize must be above 0, got " + std::to_string(c.cellSize));
    // The count is compared only for valid sizes, so a negative width, already reported above, is
    // not converted to a huge unsigned number.
    if (c.width >= 2 && c.length >= 2 && c.heights.size() != static_cast<size_t>(c.width) * c.length)
      ctx.Error("TerrainCollider heights must hold width x length = " + std::to_string(c.width * c.length) +
                " values, got " + std::to_string(c.heights.size()));
  });
}
WF_REGISTER_COMPONENT(TerrainCollider, Collider)

}  // namespace wf
