/*
 * Holds a triangle mesh in local space and places it in the world whenever bounds or triangles are
 * asked for. Each vertex is scaled, rotated and then moved to ShapePosition, which already
 * includes center. BuildShape passes only the scale on to BuildTriangleMesh, because the Bullet
 * shape lives in its own frame. SetMesh and Signature work together so that a replaced mesh is
 * seen as a change.
 */
#include "platform/physics/MeshCollider.h"

#include <limits>

#include "platform/core/TypeRegistry.h"
#include "platform/physics/detail/BulletBridge.h"

namespace wf {

void MeshCollider::SetMesh(std::vector<Vec3> newVertices, std::vector<int> newIndices) {
  vertices = std::move(newVertices);
  indices = std::move(newIndices);
  // Without this, a new mesh with the same vertex and index counts would have an unchanged
  // Signature.
  ++revision_;
}

Vec3 MeshCollider::ClosestPoint(const Vec3& position) const {
  return Collider::ClosestPoint(position);
}

Bounds MeshCollider::ComputeBounds() const {
  // With no vertices lo and hi would stay inverted, so the box is a point at the shape's position.
  if (vertices.empty()) return {ShapePosition(), Vec3(0)};
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  Vec3 scale = transform().lossyScale();
  Quat rot = ShapeRotation();
  Vec3 origin = ShapePosition();
  for (const Vec3& v : vertices) {
    Vec3 w = origin + rot * (v * scale);
    lo = glm::min(lo, w);
    hi = glm::max(hi, w);
  }
  return Bounds::FromMinMax(lo, hi);
}

void MeshCollider::AppendWorldTriangles(std::vector<Vec3>& out, std::vector<int>& triangles) const {
  Vec3 scale = transform().lossyScale();
  Quat rot = ShapeRotation();
  Vec3 origin = ShapePosition();
  const int base = static_cast<int>(out.size());
  const int count = static_cast<int>(vertices.size());
  for (const Vec3& v : vertices)
    out.push_back(origin + rot * (v * scale));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // The same test as in BuildTriangleMesh, so both keep the same triangles.
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    triangles.insert(triangles.end(), {base + a, base + b, base + c});
  }
}

void MeshCollider::BuildShape(detail::ShapeBuild& out) const {
  detail::BuildTriangleMesh(vertices, indices, transform().lossyScale(), out);
}

Collider::ShapeSignature MeshCollider::Signature() const {
  return {{static_cast<float>(revision_), static_cast<float>(vertices.size()),
           static_cast<float>(indices.size())}};
}

void MeshCollider::Describe(Describer<MeshCollider>& d) {
  d.Field("vertices", &MeshCollider::vertices);
  d.Field("indices", &MeshCollider::indices);
  d.Validate([](const MeshCollider& c, LoadContext& ctx) {
    if (c.indices.size() % 3 != 0)
      ctx.Error("MeshCollider indices must come in threes (one triangle each), got " +
                std::to_string(c.indices.size()));
    for (size_t i = 0; i < c.indices.size(); ++i)
      if (c.indices[i] < 0 || c.indices[i] >= static_cast<int>(c.vertices.size())) {
        ctx.Error("MeshCollider index " + std::to_string(i) + " is " + std::to_string(c.indices[i]) +
                  ", outside the " + std::to_string(c.vertices.size()) + " vertices");
        // The first bad index is enough; a broken mesh could otherwise report thousands.
        break;
      }
  });
}
WF_REGISTER_COMPONENT(MeshCollider, Collider)

}  // namespace wf
