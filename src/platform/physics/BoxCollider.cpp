/*
 * Derives an oriented box from size, the centre offset and the object's current transform, and
 * answers geometry queries with it. Nearest point, bounds and triangles start from the same scaled
 * half-edges, while BuildShape gives Bullet that box with a minimum thickness. Nothing is cached
 * here, so a moved transform shows in the next call.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/detail/BulletBridge.h"

namespace wf {

Vec3 BoxCollider::ClosestPoint(const Vec3& position) const {
  Vec3 half = glm::abs(size) * 0.5f * AbsScale();
  Quat rot = ShapeRotation();
  Vec3 origin = ShapePosition();
  // In the box's own frame the nearest point is a per-axis clamp; a point already inside comes
  // back unchanged apart from rounding.
  Vec3 local = glm::inverse(rot) * (position - origin);
  return origin + rot * glm::clamp(local, -half, half);
}

Bounds BoxCollider::ComputeBounds() const {
  Vec3 half = glm::abs(size) * 0.5f * AbsScale();
  glm::mat3 r = glm::mat3_cast(ShapeRotation());
  Vec3 extents{0};
  // Each rotated edge adds its absolute reach along the world axes: half-sizes of 1 turned 45
  // degrees about Y give extents of about (1.41, 1, 1.41).
  for (int axis = 0; axis < 3; ++axis)
    extents += glm::abs(r[axis]) * half[axis];
  return {ShapePosition(), extents};
}

void BoxCollider::AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const {
  Vec3 half = glm::abs(size) * 0.5f * AbsScale();
  Quat rot = ShapeRotation();
  Vec3 origin = ShapePosition();
  // One quad per face; the tangents u, v satisfy u x v = the face normal, so (b-a) x (c-a) points out.
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      Vec3 n = axes[axis] * sign;
      Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
      // u x v equals the positive axis, so the negative face needs them swapped to keep its
      // winding outward.
      if (sign < 0) std::swap(u, v);
      const int base = static_cast<int>(vertices.size());
      for (Vec3 corner : {-u - v, u - v, u + v, -u + v})
        vertices.push_back(origin + rot * ((n + corner) * half));
      triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

void BoxCollider::BuildShape(detail::ShapeBuild& out) const {
  // The floor keeps a zero-scaled axis from giving a flat shape and a volume of 0.
  Vec3 half = glm::max(glm::abs(size) * 0.5f * AbsScale(), Vec3(1e-3f));
  out.shape = detail::MakeBox(half);
  out.volume = 8 * half.x * half.y * half.z;
}

Collider::ShapeSignature BoxCollider::Signature() const {
  return {{size.x, size.y, size.z}};
}

void BoxCollider::Describe(Describer<BoxCollider>& d) {
  d.Field("size", &BoxCollider::size);
  d.Validate([](const BoxCollider& c, LoadContext& ctx) {
    if (!(c.size.x > 0 && c.size.y > 0 && c.size.z > 0))
      ctx.Error("BoxCollider size must be above 0 on every axis, got " + ToString(c.size));
  });
}
WF_REGISTER_COMPONENT(BoxCollider, Collider)

}  // namespace wf
